#include "KonsaServiceScreenCapture.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Screen Recording"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("SCREEN_CAPTURE");
//% "Screen Recording"
[[maybe_unused]] const char* const kHeaderKey = QT_TRID_NOOP("SCREEN_CAPTURE_HEADER");
//% "The apps switched on below may record what the screen shows and the sound this computer plays, also while you work in other apps."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("SCREEN_CAPTURE_SUMMARY");
//% "“%1” can record your screen after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("SCREEN_CAPTURE_QUIT_ALLOW_TITLE");
//% "“%1” can keep recording your screen until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("SCREEN_CAPTURE_QUIT_REVOKE_TITLE");
} // namespace

KonsaServiceScreenCapture::KonsaServiceScreenCapture(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceScreenCapture, QStringLiteral("SCREEN_CAPTURE"),
                   IconSource::utType(QStringLiteral("com.orvane.graphic-icon.screen-recording")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_ScreenCapture")},
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ true, parent)
{
}
