#include "KonsaServiceCamera.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Camera"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("CAMERA");
//% "Allow the applications below to access your camera."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("CAMERA_SUMMARY");
} // namespace

KonsaServiceCamera::KonsaServiceCamera(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceCamera, QStringLiteral("CAMERA"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.video-camera")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Camera")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
