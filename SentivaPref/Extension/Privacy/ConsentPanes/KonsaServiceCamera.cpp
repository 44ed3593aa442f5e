#include "KonsaServiceCamera.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Camera"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("CAMERA");
//% "Allow the applications below to access your camera."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("CAMERA_SUMMARY");
//% "Applications that have requested access to the camera will appear here."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("CAMERA_EMPTY_APP_LIST");
//% "“%1” can use the camera after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("CAMERA_QUIT_ALLOW_TITLE");
//% "“%1” can keep using the camera until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("CAMERA_QUIT_REVOKE_TITLE");
} // namespace

KonsaServiceCamera::KonsaServiceCamera(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceCamera, QStringLiteral("CAMERA"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.video-camera")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Camera")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
