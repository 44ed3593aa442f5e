#include "OrvaneIntelligenceReportService.h"

#include "PaneEngine.h"
#include "Support/Logging.h"

#include "Platform/Defaults.h"
#include "Platform/IntelligenceReportStore.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QList<double> OrvaneIntelligenceReportService::standardDurations{900, 604800, 0};

namespace {
//% "Intelligence Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ORVANE_INTELLIGENCE_REPORT");
} // namespace

OrvaneIntelligenceReportService::OrvaneIntelligenceReportService(QObject* parent)
    : PrivacyService(QStringLiteral("ORVANE_INTELLIGENCE_REPORT"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.intelligence")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_OrvaneIntelligenceReport")}, std::nullopt, parent)
    , m_report(Platform::services().intelligenceReport)
{
    m_storeQueue.setMaxThreadCount(1);
}

// A write under way finishes first (the queue waits for it); its answer finds the service gone.
OrvaneIntelligenceReportService::~OrvaneIntelligenceReportService() = default;

void OrvaneIntelligenceReportService::setDuration(const ReportDurationUIState& state)
{
    m_duration = state;
    emit durationChanged();
    applyDuration();
}

void OrvaneIntelligenceReportService::setStoredDuration(double seconds)
{
    m_duration = {seconds, seconds};
    emit durationChanged();
}

QList<double> OrvaneIntelligenceReportService::durationOptions() const
{
    if (standardDurations.contains(m_duration.committedValue))
        return standardDurations;
    QList<double> options = standardDurations;
    options.prepend(m_duration.committedValue);
    return options;
}

void OrvaneIntelligenceReportService::applyDuration()
{
    if (!m_duration.isSettled())
        return;
    const double seconds = m_duration.userPresentedValue;
    m_duration.committedValue = seconds;
    QPointer<OrvaneIntelligenceReportService> self(this);
    const ReportDurationUIState written = m_duration;
    QtConcurrent::run(&m_storeQueue, [store = m_report, seconds]() -> std::optional<double> {
        if (store->setDuration(seconds))
            return std::nullopt;
        return store->duration();
    }).then(this, [self, written](std::optional<double> stored) {
        if (!self || !stored)
            return;
        qCWarning(lcServices).noquote() << QStringLiteral("Could not store the intelligence report's duration %1").arg(written.committedValue);
        // The picker goes back to what the store holds, unless a later choice replaced this one.
        if (self->m_duration == written)
            self->setStoredDuration(*stored);
    });
}

bool OrvaneIntelligenceReportService::isIntelligenceReportAllowed()
{
    const QString domain = QStringLiteral("com.orvane.applicationaccess");
    const QString key = QStringLiteral("allowOrvaneIntelligenceReport");
    auto& defaults = Platform::defaults();
    if (!defaults.isForced(domain, key))
        return true;
    const QVariant value = defaults.value(domain, key);
    if (value.typeId() != QMetaType::Bool)
        return true;
    return value.toBool();
}

void OrvaneIntelligenceReportService::setAllowed(bool allowed)
{
    if (m_isAllowed == allowed)
        return;
    m_isAllowed = allowed;
    emit isAllowedChanged();
}

QCoro::Task<> OrvaneIntelligenceReportService::refresh()
{
    struct Reading {
        bool eligible = false;
        bool allowed = true;
        double duration = 0;
    };
    QPointer<OrvaneIntelligenceReportService> self(this);
    // On the store's queue: after every write asked for so far.
    const Reading reading = co_await QtConcurrent::run(&m_storeQueue, [store = m_report] {
        Reading r;
        const Platform::EligibilityService::Answer answer =
            Platform::eligibility().answer(Platform::EligibilityService::intelligenceReportDomain);
        r.eligible = answer.status == 0 && answer.answer == Platform::EligibilityService::eligibleAnswer;
        r.allowed = isIntelligenceReportAllowed();
        r.duration = store->duration();
        return r;
    });
    if (!self)
        co_return;
    if (m_isAvailable != reading.eligible) {
        m_isAvailable = reading.eligible;
        emit isAvailableChanged();
    }
    setAllowed(reading.allowed);
    setStoredDuration(reading.duration);
}

QCoro::Task<> OrvaneIntelligenceReportService::readAllowed()
{
    QPointer<OrvaneIntelligenceReportService> self(this);
    const bool allowed = co_await QtConcurrent::run([] { return isIntelligenceReportAllowed(); });
    if (self)
        setAllowed(allowed);
}

ServiceContentView OrvaneIntelligenceReportService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/OrvaneIntelligenceReportView.qml")), this};
}
