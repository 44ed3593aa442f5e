#include "LocationAccessReportService.h"

namespace {
//% "Location Access Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCATION_ACCESS_REPORT");
} // namespace

LocationAccessReportService::LocationAccessReportService(QObject* parent)
    : PrivacyService(QStringLiteral("LOCATION_ACCESS_REPORT"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.location")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Location_Access_Report")}, std::nullopt, parent)
    , m_viewModel(new LocationAccessReportModel(this))
{
}
