#include "OrvaneIntelligenceReportService.h"

namespace {
//% "Intelligence Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ORVANE_INTELLIGENCE_REPORT");
} // namespace

OrvaneIntelligenceReportService::OrvaneIntelligenceReportService(QObject* parent)
    : PrivacyService(QStringLiteral("ORVANE_INTELLIGENCE_REPORT"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.intelligence")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_OrvaneIntelligenceReport")}, std::nullopt, parent)
{
}
