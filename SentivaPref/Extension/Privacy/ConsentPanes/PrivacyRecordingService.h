#pragma once

#include "Privacy/Framework/PrivacyService.h"

class KonsaServiceAudioCapture;
class KonsaServiceScreenCapture;

// Screen and system audio recording: one row of the main list and one page for two consents.
// The service owns the screen recording and the system audio recording services, which exist
// only here, and its page shows their pages as two sections, screen recording first; each keeps
// its own list, selection and authorization.
class PrivacyRecordingService : public PrivacyService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/ConsentPanes/KonsaServiceAudioCapture.h")
    Q_MOC_INCLUDE("Privacy/ConsentPanes/KonsaServiceScreenCapture.h")
    Q_PROPERTY(KonsaServiceScreenCapture* screenCaptureService READ screenCaptureService CONSTANT)
    Q_PROPERTY(KonsaServiceAudioCapture* audioCaptureService READ audioCaptureService CONSTANT)

public:
    explicit PrivacyRecordingService(QObject* parent = nullptr);

    KonsaServiceScreenCapture* screenCaptureService() const { return m_screenCaptureService; }
    KonsaServiceAudioCapture* audioCaptureService() const { return m_audioCaptureService; }

    ServiceContentView contentView() override;

private:
    KonsaServiceScreenCapture* const m_screenCaptureService;
    KonsaServiceAudioCapture* const m_audioCaptureService;
};
