#pragma once

#include "Privacy/Framework/PrivacyService.h"
#include "Support/SerialQueue.h"


#include <qcoro/qcorotask.h>

class QWindow;

// Personalized advertising: one setting of the platform's ad-tracking settings, written back
// there on every change of the switch (no authorization), and the page's two platform sheets (the
// advertising privacy disclosure and the ad-transparency sheet). The settings are read at
// creation and again whenever another process announces that the advertising preference
// changed; a value read is shown without being written back. Reads and writes run one at a time,
// in order, off the GUI thread.
class PrivacyAdvertisingService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool personalizedAds READ personalizedAds WRITE setPersonalizedAds NOTIFY personalizedAdsChanged)
    // Whether the page shows the switch, and whether the switch may be used.
    Q_PROPERTY(bool isPersonalizedAdsSwitchShown READ isPersonalizedAdsSwitchShown NOTIFY trackingChanged)
    Q_PROPERTY(bool isPersonalizedAdsSwitchUsable READ isPersonalizedAdsSwitchUsable NOTIFY trackingChanged)
    // The about button's title: the disclosure's own, else kAboutButtonFallback.
    Q_PROPERTY(QString aboutButtonTitle READ aboutButtonTitle NOTIFY aboutButtonTitleChanged)

public:
    static const QString kAdvertisingDisclosure;  // "com.orvane.onboarding.advertising"
    static const QString kAboutButtonFallback;    // "About Orvane Advertising & Privacy..."

    explicit PrivacyAdvertisingService(QObject* parent = nullptr);
    ~PrivacyAdvertisingService() override;

    ServiceContentView contentView() override;

    bool personalizedAds() const { return m_personalizedAds; }
    // The switch: another value is shown and written to the ad-tracking settings; one that is not
    // stored goes back to the stored value.
    void setPersonalizedAds(bool value);
    bool isPersonalizedAdsSwitchShown() const { return m_switchShown; }
    bool isPersonalizedAdsSwitchUsable() const { return m_switchUsable; }
    QString aboutButtonTitle() const { return m_aboutButtonTitle.isEmpty() ? kAboutButtonFallback : m_aboutButtonTitle; }

    // The about button: the advertising privacy disclosure over the window (none: nothing).
    Q_INVOKABLE void presentAboutSheet(QWindow* window) const;

    // Reads the settings again and shows them, without writing; ends once they are shown.
    QCoro::Task<> refresh();

signals:
    void personalizedAdsChanged();
    void trackingChanged();
    void aboutButtonTitleChanged();

private:
    void showPersonalizedAds(bool value);
    QCoro::Task<> writePersonalizedAds(bool value, quint64 change);
    QCoro::Task<> loadAboutButtonTitle();

    bool m_personalizedAds = false;
    bool m_storedPersonalizedAds = false;  // as the platform last reported or took it
    quint64 m_changes = 0;                 // the switch's changes; a read older than the last one is not shown
    bool m_switchShown = false;
    bool m_switchUsable = false;
    QString m_aboutButtonTitle;
    SerialQueue m_queue;  // the ad-tracking calls, one at a time and in order
};
