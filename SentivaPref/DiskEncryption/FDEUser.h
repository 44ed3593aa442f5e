#pragma once

#include "Platform/AdministrationLibrary.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// A user who cannot unlock the encrypted disk yet, as the engine's users table lists them, with
// the password entered for them in the users sheet. Shared by the table, its rows and the sheets
// (std::shared_ptr<FDEUser>); made off the GUI thread by a fetch, changed on the GUI thread only.
// The entered password is a secret: wiped when it is replaced or cleared and when the user is
// destroyed; never part of the description.
struct FDEUser {
    using LocalUser = Platform::AdministrationLibrary::LocalUser;

    explicit FDEUser(LocalUser user);
    ~FDEUser();
    FDEUser(const FDEUser&) = delete;
    FDEUser& operator=(const FDEUser&) = delete;

    // A user of the table for the record: whether they have a password (a cached network account
    // has one; otherwise they have none when the empty password authenticates them); when the
    // record is the logged-in user (by UUID) and the unlock user of the credentials (by short
    // name, with a password), they are authorized and that password is already entered for them.
    // Checks a password: never on the GUI thread.
    static std::shared_ptr<FDEUser> fdeUserWithUser(const LocalUser& user, const QString& loggedInUUID,
                                                    const std::optional<QString>& unlockName,
                                                    const std::optional<QString>& unlockPassword);
    // Whether the identity with that UUID authenticates with the password (none counts as
    // empty); false without a UUID. Slow: never on the GUI thread.
    static bool validateUserCredentials(const QString& uuid, const std::optional<QString>& password);
    // Whether the record has a password, without asking when it is a cached network account.
    static bool recordHasPassword(const LocalUser& user);

    // The administration library's record (read from any thread).
    LocalUser user() const;
    void replaceUserObjectWithUser(const LocalUser& user);

    QString name() const { return user().record.name; }
    QString uuidString() const { return user().record.uuid; }
    QString fullName() const { return user().record.fullName; }
    QString picturePath() const { return user().picturePath; }
    bool isAdministrator() const { return user().record.isAdministrator; }
    bool hasMSXSettings() const { return user().hasManagedSettings; }

    // The password entered for the user; empty when none.
    QString clearTextPassword() const { return m_clearTextPassword; }
    QByteArray clearTextPasswordData() const { return m_clearTextPassword.toUtf8(); }
    void setClearTextPassword(const QString& password);
    void clearClearTextPassword() { setClearTextPassword(QString()); }

    // "<user>; name: <short name>; secureTokenAuthorizationEnabled: YES|NO; clear text password: YES|NO",
    // the user as loggedName() names them.
    QString description() const;
    // How the engine's log lines name a user, wherever they stand in a line: by full name, by
    // short name when they have none, escaped.
    static QString loggedName(const LocalUser& user);
    // Users of this table are never part of a set-up recipe.
    bool addToRecipe() const { return false; }

    bool hasPassword = false;
    bool authorizedForFDE = false;

private:
    mutable QMutex m_userMutex;
    LocalUser m_user;
    QString m_clearTextPassword;
};

// Whether the identity with that UUID authenticates with the password (none counts as empty).
bool ValidateUserCredentials(const QString& uuid, const std::optional<QString>& password);
