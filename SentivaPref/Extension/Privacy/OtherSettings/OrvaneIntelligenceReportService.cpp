#include "OrvaneIntelligenceReportService.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QString OrvaneIntelligenceReportService::kReportStoreDomain = QStringLiteral("com.orvane.intelligencereport");

namespace {
//% "Intelligence Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ORVANE_INTELLIGENCE_REPORT");
} // namespace

OrvaneIntelligenceReportService::OrvaneIntelligenceReportService(QObject* parent)
    : PrivacyService(QStringLiteral("ORVANE_INTELLIGENCE_REPORT"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.intelligence")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_OrvaneIntelligenceReport")}, std::nullopt, parent)
    , m_duration(new ReportDurationUIState(this))
{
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

QCoro::Task<> OrvaneIntelligenceReportService::refresh()
{
    struct Reading {
        bool eligible = false;
        bool allowed = true;
        double duration = 0;
    };
    QPointer<OrvaneIntelligenceReportService> self(this);
    const Reading reading = co_await QtConcurrent::run([] {
        auto& defaults = Platform::defaults();
        Reading r;
        r.eligible = defaults.value(kReportStoreDomain, QStringLiteral("Eligible")).toBool();
        r.allowed = isIntelligenceReportAllowed();
        r.duration = defaults.value(kReportStoreDomain, QStringLiteral("Duration")).toDouble();
        return r;
    });
    if (!self)
        co_return;
    if (m_isAvailable != reading.eligible) {
        m_isAvailable = reading.eligible;
        emit isAvailableChanged();
    }
    if (m_isAllowed != reading.allowed) {
        m_isAllowed = reading.allowed;
        emit isAllowedChanged();
    }
    m_duration->setCommittedValue(reading.duration);
}
