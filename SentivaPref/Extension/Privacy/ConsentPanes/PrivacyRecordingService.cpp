/*
 * Joins two recording services under one row and one page, starting both when the page is asked
 * for.
 */
#include "PrivacyRecordingService.h"

#include "KonsaServiceAudioCapture.h"
#include "KonsaServiceScreenCapture.h"
#include "PaneEngine.h"

namespace {
//% "Screen & System Audio Recording"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("SCREENANDAUDIOCAPTURE");
} // namespace

// Both services are children of this object, so Qt deletes them with it and the pointers hold for
// its lifetime.
PrivacyRecordingService::PrivacyRecordingService(QObject* parent)
    : PrivacyService(QStringLiteral("SCREENANDAUDIOCAPTURE"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.screen-recording")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_AudioCapture"), QStringLiteral("Privacy_ScreenCapture")}, std::nullopt, parent)
    , m_screenCaptureService(new KonsaServiceScreenCapture(this))
    , m_audioCaptureService(new KonsaServiceAudioCapture(this))
{
}

ServiceContentView PrivacyRecordingService::contentView()
{
    // Each section starts its own page's loading.
    m_screenCaptureService->contentView();
    // The returned view is dropped; the page gets this object and reaches both services through
    // its properties.
    m_audioCaptureService->contentView();
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/PrivacyRecordingServiceView.qml")), this};
}
