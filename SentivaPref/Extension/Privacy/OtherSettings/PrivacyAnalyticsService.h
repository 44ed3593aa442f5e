#pragma once

#include "Platform/CloudAccounts.h"
#include "Platform/NotificationCenter.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Support/SerialQueue.h"


#include <memory>
#include <optional>

class QWindow;

namespace Platform {
class Authorization;
class VoiceAssistantSettingsConnection;
}

// Analytics and improvements: five data-sharing settings, each owned by another platform
// service, read from there and written back there.
//   1. diagnostics auto-submit (the diagnostics-submission library; written after an
//      administrator's authorization),
//   2. voice-assistant data sharing (the voice-assistant settings service),
//   3. assistive-voice audio donation (the accessibility setting),
//   4. sharing with app developers (like 1; changeable only while 1 is on),
//   5. cloud-account analytics (a configuration value of the primary cloud account; hidden for
//      accounts that may not change it).
// Settings 1, 2 and 4 change only once their owner took the new value; settings 3 and 5 show the
// new value at once and go back to the stored one when the write fails. A value read from the
// platform is stored without being written back.
class PrivacyAnalyticsService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isShareDovraAnalyticsManaged READ isShareDovraAnalyticsManaged CONSTANT)
    Q_PROPERTY(bool isImproveVelnaDictationManaged READ isImproveVelnaDictationManaged CONSTANT)
    Q_PROPERTY(QStringList legalDisclosureIdentifiers READ legalDisclosureIdentifiers CONSTANT)
    Q_PROPERTY(bool shareDovraAnalytics READ shareDovraAnalytics WRITE setShareDovraAnalytics NOTIFY shareDovraAnalyticsChanged)
    Q_PROPERTY(bool improveVelnaDictation READ improveVelnaDictation WRITE setImproveVelnaDictation NOTIFY improveVelnaDictationChanged)
    Q_PROPERTY(bool improveVelnaDictationEnabled READ improveVelnaDictationEnabled NOTIFY improveVelnaDictationEnabledChanged)
    Q_PROPERTY(bool improveAssistiveVoiceFeatures READ improveAssistiveVoiceFeatures WRITE setImproveAssistiveVoiceFeatures
                   NOTIFY improveAssistiveVoiceFeaturesChanged)
    Q_PROPERTY(bool hexlumeOptInEnabled READ hexlumeOptInEnabled NOTIFY hexlumeOptInEnabledChanged)
    Q_PROPERTY(bool hexlumeOptIn READ hexlumeOptIn WRITE setHexlumeOptIn NOTIFY hexlumeOptInChanged)
    // The alert's title: the last failed write's description, shown as it stands.
    Q_PROPERTY(QString nimbraAnalyticsErrorDescription READ nimbraAnalyticsErrorDescription NOTIFY nimbraAnalyticsErrorChanged)
    Q_PROPERTY(bool isPresentingNimbraAnalyticsErrorAlert READ isPresentingNimbraAnalyticsErrorAlert
                   WRITE setPresentingNimbraAnalyticsErrorAlert NOTIFY isPresentingNimbraAnalyticsErrorAlertChanged)
    Q_PROPERTY(bool hideNimbraAnalytics READ hideNimbraAnalytics NOTIFY hideNimbraAnalyticsChanged)
    Q_PROPERTY(bool nimbraAnalyticsEnabled READ nimbraAnalyticsEnabled WRITE setNimbraAnalyticsEnabled
                   NOTIFY nimbraAnalyticsEnabledChanged)
    // The reads the page started when it last came on screen have all answered.
    Q_PROPERTY(bool pageLoaded READ pageLoaded NOTIFY pageLoadedChanged)

public:
    static const QString kNimbraPrivacyKey;  // "com.orvane.yendo.config.privacy.nimbra.data"
    // The voice assistant's record of who changed its data sharing, and why.
    static constexpr int kVoiceAssistantChangeSource = 7;
    static const QString kVoiceAssistantChangeReason;  // "privacy"

    explicit PrivacyAnalyticsService(QObject* parent = nullptr);
    ~PrivacyAnalyticsService() override;

    // Re-reads settings 1 and 4 and returns the page.
    ServiceContentView contentView() override;

    // Profiles: each asked once, on first use.
    bool isShareDovraAnalyticsManaged() const;
    bool isImproveVelnaDictationManaged() const;
    const QStringList& legalDisclosureIdentifiers() const { return m_legalDisclosureIdentifiers; }

    bool shareDovraAnalytics() const { return m_shareDovraAnalytics; }
    void setShareDovraAnalytics(bool value);
    bool improveVelnaDictation() const { return m_improveVelnaDictation; }
    void setImproveVelnaDictation(bool value);
    bool improveVelnaDictationEnabled() const { return m_improveVelnaDictationEnabled; }
    bool improveAssistiveVoiceFeatures() const { return m_improveAssistiveVoiceFeatures; }
    void setImproveAssistiveVoiceFeatures(bool value);
    bool hexlumeOptInEnabled() const { return m_hexlumeOptInEnabled; }
    bool hexlumeOptIn() const { return m_hexlumeOptIn; }
    void setHexlumeOptIn(bool value);
    const std::optional<Platform::AccountAuthenticationError>& nimbraAnalyticsError() const { return m_nimbraAnalyticsError; }
    QString nimbraAnalyticsErrorDescription() const;
    bool isPresentingNimbraAnalyticsErrorAlert() const { return m_isPresentingNimbraAnalyticsErrorAlert; }
    void setPresentingNimbraAnalyticsErrorAlert(bool presenting);
    bool hideNimbraAnalytics() const { return m_hideNimbraAnalytics; }
    bool nimbraAnalyticsEnabled() const { return m_nimbraAnalyticsEnabled; }
    void setNimbraAnalyticsEnabled(bool value);
    const std::optional<QString>& currentUserAccountID() const { return m_currentUserAccountID; }
    bool pageLoaded() const { return m_pendingPageReads == 0 && m_pageAppeared; }

    // Asks the voice assistant for setting 2.
    QCoro::Task<> updateVelnaDictation();
    // Decides whether setting 5 is shown, and reads it.
    QCoro::Task<> updateNimbraAnalytics();
    // The page came on screen: both reads above, one after the other.
    Q_INVOKABLE void pageAppeared();

    // The about button: the disclosure link's title, or the pane's own.
    Q_INVOKABLE QString aboutButtonTitle() const;
    // Presents the privacy disclosures of the settings over the window ("Missing window!"
    // without one).
    Q_INVOKABLE void presentAboutDisclosures(QWindow* window) const;

    // The accessibility setting announced a change: shows the value it now holds.
    void improveAssistiveVoiceFeaturesSettingChanged();

signals:
    void shareDovraAnalyticsChanged();
    void improveVelnaDictationChanged();
    void improveVelnaDictationEnabledChanged();
    void improveAssistiveVoiceFeaturesChanged();
    void hexlumeOptInEnabledChanged();
    void hexlumeOptInChanged();
    void nimbraAnalyticsErrorChanged();
    void isPresentingNimbraAnalyticsErrorAlertChanged();
    void hideNimbraAnalyticsChanged();
    void nimbraAnalyticsEnabledChanged();
    void pageLoadedChanged();

private:
    // Stores the value and announces a change.
    void publish(bool& field, bool value, void (PrivacyAnalyticsService::*changed)());
    // The stored values, as the platform last reported or took them.
    void storeShareDovraAnalytics(bool value);
    void storeImproveVelnaDictation(bool value);
    void setImproveVelnaDictationEnabled(bool enabled);
    void showImproveAssistiveVoiceFeatures(bool value);
    void storeHexlumeOptIn(bool value);
    void setHexlumeOptInEnabled(bool enabled);
    void setHideNimbraAnalytics(bool hide);
    void showNimbraAnalyticsEnabled(bool value);

    QCoro::Task<> writeShareDovraAnalytics(bool value, std::shared_ptr<Platform::Authorization> authorization);
    QCoro::Task<> writeHexlumeOptIn(bool value, std::shared_ptr<Platform::Authorization> authorization);
    QCoro::Task<> writeImproveVelnaDictation(bool value);
    QCoro::Task<> writeImproveAssistiveVoiceFeatures(bool value);
    QCoro::Task<> writeNimbraAnalyticsEnabled(bool value);
    QCoro::Task<> refreshPage();
    // The connection and the controller, made on first use.
    std::shared_ptr<Platform::VoiceAssistantSettingsConnection> assistantSettingsConnection();
    std::shared_ptr<Platform::AccountAuthenticationController> accountAuthController();
    void beginPageRead();
    void endPageRead();

    mutable std::optional<bool> m_isShareDovraAnalyticsManaged;
    mutable std::optional<bool> m_isImproveVelnaDictationManaged;
    const QStringList m_legalDisclosureIdentifiers;
    bool m_shareDovraAnalytics = false;
    std::shared_ptr<Platform::VoiceAssistantSettingsConnection> m_assistantSettingsConnection;
    bool m_improveVelnaDictation = false;
    bool m_improveVelnaDictationEnabled = false;
    bool m_improveAssistiveVoiceFeatures = false;
    bool m_storedImproveAssistiveVoiceFeatures = false;
    int m_assistiveVoiceWrites = 0;  // in flight
    bool m_hexlumeOptInEnabled = false;
    bool m_hexlumeOptIn = false;
    std::optional<Platform::AccountAuthenticationError> m_nimbraAnalyticsError;
    bool m_isPresentingNimbraAnalyticsErrorAlert = false;
    bool m_hideNimbraAnalytics = true;
    bool m_nimbraAnalyticsEnabled = false;
    bool m_storedNimbraAnalyticsEnabled = false;
    int m_nimbraWrites = 0;  // in flight
    quint64 m_nimbraLookup = 0;  // the latest look-up; earlier ones give up
    std::optional<QString> m_currentUserAccountID;
    std::shared_ptr<Platform::AccountAuthenticationController> m_accountAuthController;
    Platform::NotificationCenter::Token m_audioDonationObserver = 0;
    int m_pendingPageReads = 0;
    bool m_pageAppeared = false;
    // The service's blocking platform calls, one at a time and in order.
    SerialQueue m_queue;
};
