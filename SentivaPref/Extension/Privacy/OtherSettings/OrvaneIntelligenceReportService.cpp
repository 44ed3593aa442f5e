/*
 * Holds the report's duration, its availability and whether it is allowed, and keeps the duration
 * in step with the platform's report store. A choice goes from setDuration through applyDuration
 * to write, which stores it on m_storeQueue; refresh reads on the same queue, and its answers
 * return through setStoredDuration and setAllowed without being written again. The queued jobs use
 * their own copy of the store pointer and do not touch the service, which may be gone when they
 * finish.
 */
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
}

// A write under way still runs; its answer finds the service gone.
OrvaneIntelligenceReportService::~OrvaneIntelligenceReportService() = default;

void OrvaneIntelligenceReportService::setDuration(const ReportDurationUIState& state)
{
    m_duration = state;
    emit durationChanged();
    applyDuration();
}

// For values that come from the store: both halves of the state become equal and nothing is
// written, unlike in setDuration.
void OrvaneIntelligenceReportService::setStoredDuration(double seconds)
{
    m_duration = {seconds, seconds};
    emit durationChanged();
}

// Puts a committed duration that is not a standard one in front, so that the picker has an option
// for it: 3600 gives 3600, 900, 604800, 0, while 900 gives the standard list alone.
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
    // An unsettled choice is only presented; the store and the committed value keep the earlier
    // duration.
    if (!m_duration.isSettled())
        return;
    m_duration.committedValue = m_duration.userPresentedValue;
    // The task is not awaited. A QCoro task starts at once, so the store job is queued before this
    // call returns, in the order of the choices.
    write(m_duration);
}

// Takes the state by value, to compare it later with what the picker then holds. If 900 is refused
// while the store holds 0, the picker returns to 0; if 604800 was chosen in the meantime, the
// states differ and that choice stays.
QCoro::Task<> OrvaneIntelligenceReportService::write(ReportDurationUIState written)
{
    QPointer<OrvaneIntelligenceReportService> self(this);
    const double seconds = written.committedValue;
    // What the store holds after a refused write; none after a stored one.
    // Named before it is awaited: no temporary with a destructor lives across the suspension.
    QFuture<std::optional<double>> writing = m_storeQueue.run([store = m_report, seconds]() -> std::optional<double> {
        if (store->setDuration(seconds))
            return std::nullopt;
        // Read in the same job as the refused write, so no other job of this queue comes between
        // the two.
        return store->duration();
    });
    const std::optional<double> kept = co_await writing;
    if (!self || !kept)
        co_return;
    qCWarning(lcServices).noquote() << QStringLiteral("Could not store the intelligence report's duration %1").arg(seconds);
    // The picker goes back to what the store holds, unless a later choice replaced this one.
    if (m_duration == written)
        setStoredDuration(*kept);
}

// Only a forced Boolean false gives false. A value that is not forced, is missing or has another
// type, such as the string "false", counts as allowed. Static and free of members, so the worker
// threads below can call it.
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
    // Checked after the await, since the service may have been destroyed by then.
    QPointer<OrvaneIntelligenceReportService> self(this);
    // On the store's queue: after every write asked for so far.
    QFuture<Reading> reading = m_storeQueue.run([store = m_report] {
        Reading r;
        const Platform::EligibilityService::Answer answer =
            Platform::eligibility().answer(Platform::EligibilityService::intelligenceReportDomain);
        // Both must hold: the query succeeded with status 0, and its answer is the eligible one.
        r.eligible = answer.status == 0 && answer.answer == Platform::EligibilityService::eligibleAnswer;
        r.allowed = isIntelligenceReportAllowed();
        r.duration = store->duration();
        return r;
    });
    const Reading values = co_await reading;
    if (!self)
        co_return;
    if (m_isAvailable != values.eligible) {
        m_isAvailable = values.eligible;
        emit isAvailableChanged();
    }
    setAllowed(values.allowed);
    setStoredDuration(values.duration);
}

// Rereads the allowed flag alone. It needs nothing from the store, so it runs on the global thread
// pool and does not wait behind queued writes.
QCoro::Task<> OrvaneIntelligenceReportService::readAllowed()
{
    QPointer<OrvaneIntelligenceReportService> self(this);
    QFuture<bool> reading = QtConcurrent::run([] { return isIntelligenceReportAllowed(); });
    const bool allowed = co_await reading;
    if (self)
        setAllowed(allowed);
}

ServiceContentView OrvaneIntelligenceReportService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/OrvaneIntelligenceReportView.qml")), this};
}
