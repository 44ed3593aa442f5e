#include "PrivacyPhotosService.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Photos"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("PHOTOS");
//% "Allow the applications below to access your photos."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("PHOTOS_SUMMARY");
//% "Applications that have requested access to your photos will appear here."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("PHOTOS_EMPTY_APP_LIST");
//% "“%1” can use your photos after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("PHOTOS_QUIT_ALLOW_TITLE");
//% "“%1” can keep using your photos until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("PHOTOS_QUIT_REVOKE_TITLE");
} // namespace

PrivacyPhotosService::PrivacyPhotosService(QObject* parent)
    : KonsaAuthService(KonsaServiceID::kKonsaServicePhotos, QStringLiteral("PHOTOS"), IconSource::bundleID(QStringLiteral("com.orvane.Fotalia")),
                       /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Photos")}, parent)
{
}
