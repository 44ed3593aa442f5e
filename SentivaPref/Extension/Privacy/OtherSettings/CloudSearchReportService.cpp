#include "CloudSearchReportService.h"

namespace {
//% "Nimbra Search Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("NIMBRA_SEARCH_REPORT");
} // namespace

CloudSearchReportService::CloudSearchReportService(QObject* parent)
    : PrivacyService(QStringLiteral("NIMBRA_SEARCH_REPORT"), IconSource::iconType(QStringLiteral("com.orvane.application-icon.nimbra")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NimbraSearchReport")}, std::nullopt, parent)
{
}
