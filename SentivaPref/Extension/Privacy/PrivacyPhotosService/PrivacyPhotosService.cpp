#include "PrivacyPhotosService.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Photos"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("PHOTOS");
//% "Allow the applications below to access your photos."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("PHOTOS_SUMMARY");
} // namespace

PrivacyPhotosService::PrivacyPhotosService(QObject* parent)
    : KonsaAuthService(KonsaServiceID::kKonsaServicePhotos, QStringLiteral("PHOTOS"), IconSource::bundleID(QStringLiteral("com.orvane.Fotalia")),
                       /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Photos")}, parent)
{
}
