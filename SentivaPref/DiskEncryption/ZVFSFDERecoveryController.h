#pragma once

#include "FDERecoveryController.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Platform {
class DirectoryNode;
}

// The recovery sheet of the engine's turn-on: the options (cloud account, personal recovery key,
// the profile's escrow location), the personal key created and shown once, the institution's
// master password, and the users who may unlock the disk. Continue on its last page stores the
// recovery secret and tells the engine recoveryUIFinished; Cancel, a failure or the cloud-account
// settings tell it recoveryUIClosed. One per turn-on request. GUI thread only.
class ZVFSFDERecoveryController final : public FDERecoveryController {
    Q_OBJECT

public:
    // What the user chose; the sheet's own numbering.
    enum RecoveryOption : qint32 {
        noOption = 0,
        personalKey = 1,
        nimbraAccount = 2,
        institutional = 3,
        redirect = 4,
    };
    // The unlock user the sheet authenticates as: short or full name, password and UUID.
    struct Credentials {
        QString name;
        QString password;
        QString guid;
    };

    // None, logged, when the sheet's form cannot be loaded.
    static std::unique_ptr<ZVFSFDERecoveryController> create();
    ~ZVFSFDERecoveryController() override;

    // Authenticates the directory's local node as the unlock user, then shows the sheet on the
    // window. A refused authentication shows an application-modal alert and no sheet.
    QCoro::Task<> startWithWindow(QWindow* window, Credentials unlockCredentials);

    void ok() override;
    void cancel() override;
    void back() override;
    void storeRecovPassToggle() override;
    void endRestartSheet() override;

    RecoveryOption recoveryOption() const { return m_recoveryOption; }
    bool isBusy() const { return m_busy; }
    // Forgets the unlock user's credentials and the node authenticated with them (the sheet ends
    // with them; the engine's request too).
    void wipeCredentials();
    // Whether the sheet still holds its unlock user's password (only while it is under way).
    bool holdsUnlockCredentials() const
    {
        return !m_startCredentials.password.isEmpty() || !m_unlockUserPassword.isEmpty();
    }

    // Whether the device's serial number looks like one: 10 to 12 characters, without "system"
    // or "serial" in any case.
    static bool _hasValidSerialNumber();
    static bool isValidSerialNumber(const QString& serial);
    // The user name of the primary cloud account; none when there is none or the account store
    // has not answered within 5 s. Waits: off the GUI thread.
    static std::optional<QString> nimbraAccountName();
    // Removes the data volume's recovery users as the unlock user (UUID, name, password). False
    // only when one of the three is missing; directory errors are shown, one alert each.
    static QCoro::Task<bool> removeRecoveryKeysForGUID(QString guid, QString name, QString password);

signals:
    // Continue or Cancel finished its work (tests wait on it).
    void settled();

private:
    ZVFSFDERecoveryController() = default;

    void configureControls();
    QCoro::Task<> runOk();
    QCoro::Task<> runCancel();
    QCoro::Task<bool> _createRecoveryKey();
    QCoro::Task<> finishup();
    QCoro::Task<> usersStep();
    void closeWithFailure();
    void wipeRecoveryKey();
    void tellClosed();

    RecoveryOption m_recoveryOption = noOption;
    QString m_recoveryKey;
    std::shared_ptr<Platform::DirectoryNode> m_node;
    // The unlock user, kept once this sheet created a personal recovery key, so that Cancel
    // removes the recovery users it added.
    QString m_unlockUserGUID;
    QString m_unlockUserName;
    QString m_unlockUserPassword;
    Credentials m_startCredentials;
    bool m_busy = false;
};
