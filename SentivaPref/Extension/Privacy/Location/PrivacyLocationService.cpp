#include "PrivacyLocationService.h"

#include "PrivacyLocationSystemService.h"

namespace {
//% "Location Services"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCATION_SERVICES");
} // namespace

PrivacyLocationService::PrivacyLocationService(QObject* parent)
    : PrivacyService(QStringLiteral("LOCATION_SERVICES"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.location")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Location"), QStringLiteral("Privacy_LocationServices"), QStringLiteral("Privacy_SystemServices")}, std::nullopt, parent)
    , m_systemService(new PrivacyLocationSystemService(this))
{
}
