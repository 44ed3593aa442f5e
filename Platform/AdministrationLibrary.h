#pragma once

#include "AuthorizationServices.h"
#include "DirectoryService.h"
#include "PlatformError.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// The rights that the authenticated operation obtains. One configuration is shared by the whole
// process; its list of rights may change at any time.
class AuthenticationConfiguration {
public:
    virtual ~AuthenticationConfiguration() = default;
    virtual QStringList rights() const = 0;
    // Adds the right at the end of the list; a right already listed is not added again.
    virtual void addRight(const QString& right) = 0;
    // Removes every entry equal to the right.
    virtual void removeRight(const QString& right) = 0;
};

// The administration library: the shared authentication configuration, the authenticated
// operation for a window, the shared authenticator and the library's cached credentials.
//
// Errors of the authenticated operation (domain "AdministrationLibrary"):
//   -1 cancelled: the user closed the prompt without signing in
//   -2 denied: the user name or password is wrong, or the user is not an administrator
//   -3 a prompt is already showing for that window; the new request was not started
//   -4 no window has that number
// Errors of the app-installation restriction level:
//   -5 the level was refused (not a level, or one the execution policy forbids)
//   -6 the level could not be stored
class AdministrationLibrary {
public:
    static constexpr auto errorDomain = "AdministrationLibrary";
    enum ErrorCode {
        cancelled = -1,
        denied = -2,
        promptAlreadyShown = -3,
        noSuchWindow = -4,
        levelRefused = -5,
        levelNotStored = -6,
    };

    // Called on the GUI thread, once per request, never before authenticate() returned. On
    // success the authorization carries the rights of the shared configuration.
    using AuthenticationCallback = std::function<void(std::shared_ptr<Authorization>, std::optional<Error>)>;

    virtual ~AdministrationLibrary() = default;

    // Makes the process's shared configuration with the rights (the option is the library's own;
    // 0 is the default) and returns it. A later call replaces the list of the same configuration.
    virtual std::shared_ptr<AuthenticationConfiguration> createSharedConfiguration(int option,
                                                                                  const QStringList& rights) = 0;
    // Forgets the credentials cached by the shared authenticator.
    virtual void destroyCachedCredentials() = 0;

    // Asks an administrator to authorize the shared configuration's rights, with a prompt on the
    // window with that number (QWindow::winId()). Call it on the GUI thread. Credentials cached
    // by the shared authenticator that cover every right answer at once, without a prompt.
    virtual void authenticate(quintptr windowNumber, AuthenticationCallback callback) = 0;
    // Takes away the prompt that authenticate() shows on the window with that number, as if the
    // user had cancelled it: its request is answered with the error cancelled, and what was
    // typed in it is dropped unused. No prompt on that window: nothing happens.
    virtual void withdrawAuthentication(quintptr windowNumber) = 0;

    // The shared authenticator: caches the authorization's credentials for later authenticated
    // operations. Returns false when it holds no granted right.
    virtual bool authenticateWithAuthorization(std::shared_ptr<Authorization> authorization) = 0;

    // Writes a machine-wide Boolean preference (every user, this host). Returns false when it was
    // not written: the key is forced by a profile, or the store cannot be written.
    virtual bool writeMachineWideBooleanPreference(bool value, const QString& key, const QString& domain) = 0;
    // The shared system configuration's app-installation restriction level: which downloaded
    // apps may be opened. Both ask the system: call them off the GUI thread.
    enum RestrictionLevel {
        noRestriction = 0,                  // from anywhere (the assessment is off)
        bazariOnly = 1,                     // only apps from Bazari
        bazariAndIdentifiedDevelopers = 3,  // Bazari, identified developers and vetted apps
    };
    virtual int appInstallationRestrictionLevel() const = 0;
    // Stores the level. Fails (domain "AdministrationLibrary") for a level that is none of the
    // above, for noRestriction while the execution policy forbids apps from anywhere, and when
    // the system cannot store it.
    virtual bool setAppInstallationRestrictionLevel(int level, Error* error) = 0;

    // The user signed in at the console, with their administrator flag; none when the console has
    // no user the directory knows. Reads the directory: call it off the GUI thread.
    virtual std::optional<UserRecord> currentUser() const = 0;

    // Machine-wide preferences of other types, written like the Boolean one (every user, this
    // host). Each returns false when it was not written: the key is forced by a profile, or the
    // store cannot be written.
    virtual bool writeMachineWideIntegerPreference(qint64 value, const QString& key, const QString& domain) = 0;
    virtual bool writeMachineWideStringPreference(const QString& value, const QString& key, const QString& domain) = 0;
    virtual bool writeMachineWideArrayPreference(const QVariantList& value, const QString& key,
                                                 const QString& domain) = 0;
    virtual bool writeMachineWideDictionaryPreference(const QVariantMap& value, const QString& key,
                                                      const QString& domain) = 0;
    // Writes out the machine-wide preferences of the domain. False when they could not be.
    virtual bool writeOutMachineWidePreferences(const QString& domain) = 0;

    // The settings lock: shares the rights (an administrator's authorization of one of them
    // serves later requests of the session) or locks them (every request asks again). Returns
    // the error, or none when every right took the state.
    virtual std::optional<Error> setRightsShared(bool shared, const QStringList& rights) = 0;

    // How a user of the directory signs in.
    struct UserAuthenticationFlags {
        bool tokenAuthentication = false;        // with a smart-card token
        bool modernTokenAuthentication = false;  // with a token of the newer kind
        bool guest = false;                      // the guest account
        bool operator==(const UserAuthenticationFlags&) const = default;
    };
    // The user's flags; none for a user the directory does not know. Reads the directory: call
    // it off the GUI thread.
    virtual std::optional<UserAuthenticationFlags> authenticationFlags(const QString& userName) const = 0;
    // The user the login window signs in at start-up without a password ("autoLoginUser" of the
    // machine-wide "com.orvane.loginwindow" preferences); none while automatic login is off.
    virtual std::optional<QString> automaticLoginUser() const = 0;

    // Local users and their disk-unlock tokens. A user who holds a secure token can unlock the
    // encrypted data volume; the first token is given freely, every later one needs a token
    // holder's authorization.
    //
    // Errors of the user operations (domain "AdministrationLibrary"):
    //   -2 denied: a password is not the user's own (or the authorizing user's)
    //   -7 no local user has that name
    //   -8 the account store cannot be read or written
    //   5101 another user holds a secure token: a token holder must authorize the new one
    enum UserErrorCode {
        noSuchUser = -7,
        accountStoreUnavailable = -8,
        secureTokenAuthorizationRequired = 5101,
    };
    // Results of setUserPassword(): 0 or passwordAcceptedWithWarning set it; the others refuse.
    enum PasswordResult {
        passwordSet = 0,
        passwordAcceptedWithWarning = -14177,
        passwordChangedTooRecently = -14174,
        passwordNeedsDigit = -14173,
        passwordNeedsLetter = -14172,
        passwordTooLong = -14171,
        passwordTooShort = -14170,
        passwordRefusedByServer = -14165,
        passwordExpired = -14162,
        newPasswordRequired = -14161,
        oldPasswordWrong = -52101,        // the directory's own codes for the same refusals
        passwordRecordNotFound = -52105,
    };
    // A local user with what the account tools know of them.
    struct LocalUser {
        UserRecord record;
        bool hasSecureToken = false;
        bool hasEmptyPassword = false;    // signs in without a password
        bool isGuest = false;
        bool shouldDisplay = true;        // hidden users are listed by no window
        bool isNetworkCached = false;     // a network account cached on this computer
        bool hasManagedSettings = false;
        QString picturePath;              // empty: none
        bool operator==(const LocalUser&) const = default;
    };
    // Every local user, in the directory's order. Reads the directory: off the GUI thread.
    virtual QList<LocalUser> localUsers() const = 0;
    // Gives the user a secure token, authorized by their own password alone (5101 while another
    // user holds one). Slow (password checks): off the GUI thread.
    virtual std::optional<Error> addSecureToken(const QString& name, const QString& password) = 0;
    // Gives the user a secure token (their own password), authorized by a token holder (a short
    // or full name, with that user's password). Slow: off the GUI thread.
    virtual std::optional<Error> enableSecureToken(const QString& name, const QString& password,
                                                   const QString& authorizingName,
                                                   const QString& authorizingPassword) = 0;
    // Sets the user's password, checking the old one (a user without a password has "") and the
    // machine's password policy; returns a PasswordResult. Slow: off the GUI thread.
    virtual int setUserPassword(const QString& name, const QString& oldPassword, const QString& newPassword) = 0;
    // The user's password hint (an empty one removes it).
    virtual std::optional<Error> setUserHint(const QString& name, const QString& hint) = 0;
    // Writes out the user's record; an error when the store cannot be written.
    virtual std::optional<Error> commitUser(const QString& name) = 0;
    // The guest account: whether it is enabled now, and enabling or disabling it. Turning
    // encryption on disables it without changing how the guest user is configured.
    virtual bool isGuestEnabled() const = 0;
    virtual std::optional<Error> setGuestEnabled(bool enabled) = 0;
    // Whether the guest user is configured as enabled: the administrator's choice, which stays
    // while the account itself is disabled.
    virtual bool isGuestConfiguredEnabled() const = 0;
    // Whether the computer has a battery (the power activity manager's answer).
    virtual bool hasBattery() const = 0;
    // Removes a machine-wide preference (every user, this host); false when it was not removed.
    virtual bool removeMachineWidePreference(const QString& key, const QString& domain) = 0;
    // Marks the user's password policy as that of a user who unlocks the encrypted disk (on) or
    // not, after checking their password. Slow: off the GUI thread.
    virtual std::optional<Error> updateEncryptionPasswordPolicy(const QString& name, const QString& password,
                                                                bool encryptionOn) = 0;
};

} // namespace Platform
