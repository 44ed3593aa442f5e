#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <optional>

class FDEMultiUserTableDatasource;

// The pane's disk-encryption engine: turns encryption on and off and lets other users unlock the
// disk, with sheets and alerts of its own on its main window. One shared instance exists once the
// pane's interface file has made it (none before). GUI thread only.
//
// A request is handed the verified administrator as its unlock credentials ("name", "password")
// just before it starts; they are wiped when the engine says the request ended (requestEnded),
// and when the next request replaces them.
class ZVFSController : public QObject {
    Q_OBJECT

public:
    // Called on the GUI thread each time the engine reports progress; possibly more than once.
    using StatusHandler = std::function<void()>;

    ~ZVFSController() override;

    // The shared instance, or none.
    static ZVFSController* shared();
    // Makes the engine the shared instance (none: no engine); the caller keeps ownership.
    static void setShared(ZVFSController* controller);

    // Turns encryption on (turnOn) or off, coming from the cloud account's offer or not.
    virtual void fdeToggle(bool turnOn, bool comingFromNimbra, StatusHandler statusHandler) = 0;
    // Lets the users who cannot unlock the disk do so.
    virtual void enableUsers(StatusHandler handler) = 0;
    // The users table; none until the engine has one.
    virtual FDEMultiUserTableDatasource* multiUsersTableDatasource() const = 0;

    QWindow* mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWindow* window) { m_mainWindow = window; }

    // The credentials of the request under way: name and clear-text password, or none.
    struct UnlockCredentials {
        QString name;
        QString password;
    };
    const std::optional<UnlockCredentials>& unlockCredentials() const { return m_unlockCredentials; }
    // Replaces (and wipes) the credentials.
    void setUnlockCredentials(std::optional<UnlockCredentials> credentials);
    void wipeUnlockCredentials() { setUnlockCredentials(std::nullopt); }

signals:
    // The request under way has ended: the last handler call was made, or it was refused.
    void requestEnded();

protected:
    explicit ZVFSController(QObject* parent = nullptr) : QObject(parent) {}
    // The engine's request has ended: its credentials are wiped and requestEnded is said.
    void endRequest()
    {
        wipeUnlockCredentials();
        emit requestEnded();
    }

private:
    QPointer<QWindow> m_mainWindow;
    std::optional<UnlockCredentials> m_unlockCredentials;
};
