#include "PrivacyRecordingService.h"

namespace {
//% "Screen & System Audio Recording"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("SCREENANDAUDIOCAPTURE");
} // namespace

PrivacyRecordingService::PrivacyRecordingService(QObject* parent)
    : PrivacyService(QStringLiteral("SCREENANDAUDIOCAPTURE"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.screen-recording")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_AudioCapture"), QStringLiteral("Privacy_ScreenCapture")}, std::nullopt, parent)
{
}
