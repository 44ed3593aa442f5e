#pragma once

#include "FDEUser.h"

#include "Platform/AdministrationLibrary.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ZVFSController;

// The engine's users table: the users who cannot unlock the disk yet (one row each, in the users
// sheet and the recovery sheets' users page) and the token holders without a password. A fetch
// reads the users off the GUI thread and changes the lists on it; the lists are read on the GUI
// thread and are empty until the first fetch.
class FDEMultiUserTableDatasource : public QAbstractListModel {
    Q_OBJECT

public:
    using LocalUser = Platform::AdministrationLibrary::LocalUser;
    using UserList = QList<std::shared_ptr<FDEUser>>;

    enum Role {
        NameRole = Qt::UserRole + 1,  // short name
        FullNameRole,
        HasPasswordRole,
        PasswordEnteredRole,  // a password was entered for the user
        IsAdministratorRole,
    };

    // The engine lends its unlock credentials to the users a fetch adds (none: no engine).
    explicit FDEMultiUserTableDatasource(ZVFSController* engine = nullptr, QObject* parent = nullptr);
    ~FDEMultiUserTableDatasource() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The user of a row; none beyond the end.
    std::shared_ptr<FDEUser> userAt(int row) const;

    struct FetchResult {
        std::optional<LocalUser> match;      // the user named, or none
        QList<LocalUser> secureTokenUsers;   // the token-holding administrators, when asked for
    };
    // Reads the local users and rebuilds the lists (with clearState, from nothing; otherwise the
    // locked-out users are merged by full name, keeping their entered passwords, and the
    // empty-password users appended). Returns the user whose short name, or else full name,
    // equals the name (the last one in the library's order).
    QCoro::Task<FetchResult> fetchUsersReturningUserWithName(std::optional<QString> name, bool clearState,
                                                             bool collectSecureTokenUsers);
    QCoro::Task<> fetchUsers(bool clearState);
    // Fetches with clearing when the lists were never fetched and no fetch is under way (the
    // lists then change when that one ends: see usersChanged).
    QCoro::Task<> ensureFetched();
    virtual bool hasFetched() const { return m_fetched; }
    // Fetches with clearing, to follow the directory, unless a password was entered for a user (a
    // request is using the table). Asked while a fetch is under way, it fetches once more after
    // that one (once for any number of asks).
    QCoro::Task<> refresh();

    // The users who cannot unlock the disk, in table order.
    virtual UserList lockedOutUsers() const { return m_users; }
    // The token holders whose password is empty.
    virtual QList<LocalUser> emptyPasswordUsers() const { return m_emptyPasswordUsers; }
    // The locked-out users for whom a password was entered, in table order.
    UserList usersToEnableForFDE() const;
    // Removes that very user (nothing for none or another object); their password is wiped.
    void removeUser(const std::shared_ptr<FDEUser>& user);
    std::shared_ptr<FDEUser> fdeUserWithFullName(const QString& fullName) const;
    // The rows show their users' current state (a password was entered).
    void reloadData();
    // Wipes every entered password.
    void clearEnteredPasswords();

    // Gives each user of usersToEnableForFDE a secure token (authorized by the named user when a
    // name and password are given). Users who got one leave the table; when some did not, an
    // application-modal alert names them: answers whether "OK" was chosen (with "Cancel" offered
    // when escape is allowed). True when every user got a token.
    QCoro::Task<bool> enableUsersAllowEscape(bool allowEscape, std::optional<QString> unlockUserName,
                                             std::optional<QString> unlockUserPassword);
    QCoro::Task<bool> enableUsersAllowEscape(bool allowEscape);

    // Whether "/" is a ZVFS volume, worked out once per process. Asks the service: off the GUI thread.
    static bool isZVFSVolume();

signals:
    // A fetch changed the lists.
    void usersChanged();

private:
    struct Snapshot;
    static Snapshot readUsers(const std::optional<QString>& name, bool collectSecureTokenUsers,
                              const std::optional<QString>& unlockName, const std::optional<QString>& unlockPassword);
    void apply(Snapshot& snapshot, bool clearState);
    void sortUsers();

    QPointer<ZVFSController> m_engine;
    UserList m_users;
    QList<LocalUser> m_emptyPasswordUsers;
    bool m_fetched = false;
    int m_fetching = 0;
    bool m_refreshAgain = false;  // the directory changed while a fetch was under way
};
