#pragma once

#include "Platform/CloudAccounts.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

// The hardened-mode model, made once by the pane model. It reads once whether the mode is on,
// whether the computer is a store demonstration unit and whether Vernok is on, and (at the first
// question) whether the user at the console is an administrator; it holds the flags that drive
// the Bastra Mode section and its approval sheet, and asks the platform's hardened-mode manager
// to turn the mode on or off. The mode itself changes only when the computer restarts: `enabled`
// keeps its value from creation.
class BastraMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool hasError READ hasError WRITE setHasError NOTIFY hasErrorChanged)
    Q_PROPERTY(bool showVernokAlert READ showVernokAlert WRITE setShowVernokAlert NOTIFY showVernokAlertChanged)
    Q_PROPERTY(bool pendingStateChange READ pendingStateChange WRITE setPendingStateChange NOTIFY pendingStateChangeChanged)
    Q_PROPERTY(bool hasEligibleDevices READ hasEligibleDevices NOTIFY hasEligibleDevicesChanged)
    Q_PROPERTY(bool showTurnOnOffAlert READ showTurnOnOffAlert WRITE setShowTurnOnOffAlert NOTIFY showTurnOnOffAlertChanged)
    Q_PROPERTY(bool showBastraModeApprovalSheet READ showBastraModeApprovalSheet WRITE setShowBastraModeApprovalSheet
                   NOTIFY showBastraModeApprovalSheetChanged)
    Q_PROPERTY(bool isDeviceInStoreDemoMode READ isDeviceInStoreDemoMode CONSTANT)
    Q_PROPERTY(bool isVernokEnabled READ isVernokEnabled CONSTANT)
    Q_PROPERTY(bool toggleState READ enabled WRITE setToggleState)
    // The section's button: disabled until the administrator check answered, on a store
    // demonstration unit, and for a user who is no administrator.
    Q_PROPERTY(bool isToggleDisabled READ isToggleDisabled NOTIFY administratorCheckChanged)
    Q_PROPERTY(bool administratorChecked READ administratorChecked NOTIFY administratorCheckChanged)
    // The alert the section shows: "", "turnOffConfirmation" or "turnOffFailure".
    Q_PROPERTY(QString sectionAlert READ sectionAlert NOTIFY alertsChanged)
    // The alert the approval sheet shows: "", "failure", "vernokWarning" or "confirmation".
    Q_PROPERTY(QString approvalSheetAlert READ approvalSheetAlert NOTIFY alertsChanged)
    Q_PROPERTY(QString turnOnConfirmationMessage READ turnOnConfirmationMessage NOTIFY hasEligibleDevicesChanged)
    Q_PROPERTY(QString turnOnFailureMessage READ turnOnFailureMessage CONSTANT)
    Q_PROPERTY(QString turnOffFailureMessage READ turnOffFailureMessage CONSTANT)

public:
    // Reads the mode, the store-demo check and Vernok's configuration.
    explicit BastraMode(QObject* parent = nullptr);
    ~BastraMode() override;

    // Whether the mode is on, as it was when the model was made: never read again.
    bool enabled() const { return m_enabled; }
    bool hasError() const { return m_hasError; }
    void setHasError(bool value);
    bool showVernokAlert() const { return m_showVernokAlert; }
    void setShowVernokAlert(bool value);
    bool pendingStateChange() const { return m_pendingStateChange; }
    void setPendingStateChange(bool value);
    bool hasEligibleDevices() const { return m_hasEligibleDevices; }
    bool showTurnOnOffAlert() const { return m_showTurnOnOffAlert; }
    void setShowTurnOnOffAlert(bool value);
    bool showBastraModeApprovalSheet() const { return m_showBastraModeApprovalSheet; }
    void setShowBastraModeApprovalSheet(bool value);
    bool isDeviceInStoreDemoMode() const { return m_isDeviceInStoreDemoMode; }
    bool isVernokEnabled() const { return m_isVernokEnabled; }

    // Whether the user at the console is an administrator: asked of the administration library
    // at the first question (here, or by checkAdministrator()) and kept.
    bool isCurrentUserAdministrator();
    bool administratorChecked() const { return m_isCurrentUserAdministrator != Unknown; }
    // The section's start-up: asks the administrator question off the GUI thread, unless it was
    // answered already.
    Q_INVOKABLE void checkAdministrator();
    bool isToggleDisabled() const;

    // A request to show the mode as `value`: turning it on while Vernok is off raises the Vernok
    // warning, any other change the confirmation; the value it has changes nothing.
    void setToggleState(bool value);
    // Asks the hardened-mode manager for the state, for all the user's devices or this one. The
    // answer comes later; a failure sets hasError.
    Q_INVOKABLE void setEnabled(bool state, bool allDevices);

    // The section's "Turn On…"/"Turn Off…" button.
    Q_INVOKABLE void toggleButtonPressed();
    // The sheet's "Turn On Bastra Mode".
    Q_INVOKABLE void turnOnPressed();
    // The Vernok warning's "Continue" (the device fetch chooses the confirmation's words) and "Cancel".
    Q_INVOKABLE void vernokWarningContinued();
    Q_INVOKABLE void vernokWarningCancelled();
    // "Learn more…": the support article in the browser.
    Q_INVOKABLE void openLearnMore();

    QString sectionAlert() const;
    QString approvalSheetAlert() const;
    QString turnOnConfirmationMessage() const;
    QString turnOnFailureMessage() const;
    QString turnOffFailureMessage() const;

    // ---- the eligible-device fetch ----
    using DeviceList = QList<Platform::AccountDevice>;
    // Asks the account server for the devices of the user's cloud account and answers those that
    // could run the mode too, or none when the account does not qualify (no request is made).
    // The answer waits at most one second (on the platform clock); the completion runs once, on
    // the GUI thread.
    void fetchEligibleDevices(std::function<void(std::optional<DeviceList>)> completion);
    // The model's own completion of the fetch.
    void eligibleDevicesFetched(const std::optional<DeviceList>& devices);

    // Of the account's devices, those that count: one per serial number (the latest update wins,
    // the first received on a tie), not this computer, updated within 7 days, on a system new
    // enough to run the mode.
    static DeviceList eligibleDevices(const DeviceList& devices, const QString& localSerialNumber, const QDateTime& now);
    // The major version of a version text: its first part up to ".", an optional sign and
    // decimal digits only, within 64 bits; none otherwise.
    static std::optional<qint64> majorVersion(const QString& version);
    // Whether that system at that major version can run the mode.
    static bool isSupportedSystem(const QString& operatingSystemName, qint64 majorVersion);

    // The store-demo check: either source says so.
    static bool storeDemoMode();

signals:
    void hasErrorChanged();
    void showVernokAlertChanged();
    void pendingStateChangeChanged();
    void hasEligibleDevicesChanged();
    void showTurnOnOffAlertChanged();
    void showBastraModeApprovalSheetChanged();
    void administratorCheckChanged();
    void alertsChanged();

private:
    enum AdministratorCheck : std::uint8_t { Unknown, No, Yes };

    QCoro::Task<> askAdministrator();
    QCoro::Task<> requestState(bool state, bool allDevices);
    QCoro::Task<> runDeviceFetch(std::function<void(std::optional<DeviceList>)> completion);
    void setFlag(bool& flag, bool value, void (BastraMode::*changed)());

    const bool m_enabled;
    bool m_hasError = false;
    bool m_showVernokAlert = false;
    bool m_pendingStateChange = false;
    bool m_hasEligibleDevices = false;
    bool m_showTurnOnOffAlert = false;
    bool m_showBastraModeApprovalSheet = false;
    const bool m_isDeviceInStoreDemoMode;
    AdministratorCheck m_isCurrentUserAdministrator = Unknown;
    const bool m_isVernokEnabled;
    bool m_askingAdministrator = false;
};
