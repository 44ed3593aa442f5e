#include "KonsaServiceAudioCapture.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "System Audio Recording Only"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("AUDIO_CAPTURE");
//% "System Audio Recording Only"
[[maybe_unused]] const char* const kHeaderKey = QT_TRID_NOOP("AUDIO_CAPTURE_HEADER");
//% "The apps switched on below may record the sound this computer plays. They cannot record the screen."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("AUDIO_CAPTURE_SUMMARY");
//% "“%1” can record your computer’s audio after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("AUDIO_CAPTURE_QUIT_ALLOW_TITLE");
//% "“%1” can keep recording your computer’s audio until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("AUDIO_CAPTURE_QUIT_REVOKE_TITLE");
} // namespace

// The same icon as the microphone's.
KonsaServiceAudioCapture::KonsaServiceAudioCapture(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceAudioCapture, QStringLiteral("AUDIO_CAPTURE"),
                   IconSource::utType(QStringLiteral("com.orvane.graphic-icon.microphone")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ true, QStringList{QStringLiteral("Privacy_AudioCapture")},
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ true, parent)
{
}
