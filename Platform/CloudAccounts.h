#pragma once

#include "PlatformError.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// ---- the shared account store ----------------------------------------------------------------

// An account type of the account store, named by its identifier.
struct AccountType {
    QString identifier;
    bool operator==(const AccountType&) const = default;
};

// Identifiers of the platform's account types.
inline constexpr auto kAccountTypeNimbra = "com.orvane.account.nimbra";  // the maker's cloud account
// The data class of the cloud account's password-store (Secrelle) sync.
inline constexpr auto kDataclassSecrelle = "com.orvane.dataclass.secrelle";

// One account of the store: its type and its properties by name (texts, Booleans, integers).
// Properties the platform does not give are absent.
struct Account {
    // Property names.
    static constexpr auto primaryAccountProperty = "primaryAccount";
    static constexpr auto alternateDirectoryIDProperty = "alternateDirectoryID";
    static constexpr auto managedAccountProperty = "managedAccount";

    QString identifier;  // the store's own identifier of the account
    QString accountTypeIdentifier;
    QString username;
    QVariantMap properties;

    QVariant property(const QString& name) const { return properties.value(name); }
    bool isPrimaryAccount() const { return property(QLatin1String(primaryAccountProperty)).toBool(); }
    // The account's alternate directory identifier; none when it has none.
    std::optional<QString> alternateDirectoryID() const
    {
        const QVariant id = property(QLatin1String(alternateDirectoryIDProperty));
        if (id.typeId() != QMetaType::QString)
            return std::nullopt;
        return id.toString();
    }
    // Whether an organization manages the account.
    bool isManagedAccount() const { return property(QLatin1String(managedAccountProperty)).toBool(); }
};

// The account-authentication library's view of an account, found by its alternate directory
// identifier.
struct AuthenticationAccount {
    QString alternateDirectoryID;
    bool needsToVerifyTerms = false;  // the user must accept new terms before the account is used
    bool operator==(const AuthenticationAccount&) const = default;
};

// The shared account store. Look-ups may block on the accounts daemon: call them off the GUI
// thread. Each answers a value, an error, or neither (nothing found).
//
// Errors (domain "AccountStore"):
//   -1 unavailable: the store cannot be read
class AccountStore {
public:
    static constexpr auto errorDomain = "AccountStore";
    enum ErrorCode { unavailable = -1 };

    template <typename T>
    struct Answer {
        std::optional<T> value;
        std::optional<Error> error;
    };

    virtual ~AccountStore() = default;
    virtual Answer<AccountType> accountTypeWithIdentifier(const QString& identifier) const = 0;
    virtual Answer<QList<Account>> accountsWithAccountType(const AccountType& type) const = 0;
    // The same two look-ups answering through a completion, called once, on a worker thread.
    virtual void requestAccountType(const QString& identifier, std::function<void(Answer<AccountType>)> completion) = 0;
    virtual void requestAccounts(const AccountType& type, std::function<void(Answer<QList<Account>>)> completion) = 0;
    // Whether the account syncs the data class (false when the store cannot be read).
    virtual bool isEnabledForDataclass(const Account& account, const QString& dataclass) const = 0;
    // Turns the data class on or off for the account; the error when the store refuses.
    virtual std::optional<Error> setEnabledForDataclass(const Account& account, const QString& dataclass,
                                                        bool enabled) = 0;
    // The account-authentication account for an alternate directory identifier; none when the
    // store has none (or cannot be read).
    virtual std::optional<AuthenticationAccount> authenticationAccount(const QString& alternateDirectoryID) const = 0;
};

// ---- account authentication ------------------------------------------------------------------

// The account-authentication library's service name of the maker's cloud account.
inline constexpr auto kAccountAuthenticationNimbraService = "com.orvane.nimbra.service";

// One device of an account as the account server describes it. Any field may be missing.
struct AccountDevice {
    std::optional<QString> serialNumber;
    std::optional<QDateTime> lastUpdated;
    std::optional<QString> operatingSystemName;
    std::optional<QString> operatingSystemVersion;  // numbers separated by points, such as "17.2.1"
    bool operator==(const AccountDevice&) const = default;
};

// What a device-list request asks for.
struct DeviceListRequestContext {
    QString alternateDirectoryID;
    bool includeFamilyDevices = false;
    bool includeUntrustedDevices = false;
    QStringList services;          // service names of the library
    QStringList operatingSystems;  // operating-system names
    bool operator==(const DeviceListRequestContext&) const = default;
};

// The network's error domain, and its code for a computer without an internet connection.
inline constexpr auto kURLLoadingErrorDomain = "URLLoading";
inline constexpr int kURLErrorNotConnectedToInternet = -1009;

// An error of the account-authentication service, with the error underneath it when another
// layer (such as the network) caused it.
struct AccountAuthenticationError {
    Error error;
    std::optional<Error> underlying;

    bool isNotConnectedToInternet() const
    {
        return underlying && underlying->domain == QLatin1String(kURLLoadingErrorDomain)
            && underlying->code == kURLErrorNotConnectedToInternet;
    }
    // The error's printed form, with the underlying one after it.
    QString description() const
    {
        return underlying ? error.description() + QStringLiteral(" (underlying: ") + underlying->description()
                                + QLatin1Char(')')
                          : error.description();
    }
    bool operator==(const AccountAuthenticationError&) const = default;
};

// What the account server knows about the account's user.
struct AccountUserInformation {
    std::optional<bool> isUnderage;
    std::optional<bool> isLegacyStudent;
    qint64 securityLevel = 0;
    bool operator==(const AccountUserInformation&) const = default;
};

// The account-authentication controller: the user's information and the account's
// configuration values, asked of the account server by the account's alternate directory
// identifier. Every call blocks until the server answered: call them off the GUI thread.
//
// Errors (domain "AccountAuthentication"):
//   -1 no account: no account has that alternate directory identifier
//   -2 unreachable: the server could not be reached (the underlying error says why)
//   -3 refused: the server refused the request
class AccountAuthenticationController {
public:
    static constexpr auto errorDomain = "AccountAuthentication";
    enum ErrorCode { noAccount = -1, unreachable = -2, refused = -3 };

    struct UserInformationAnswer {
        std::optional<AccountUserInformation> information;
        std::optional<AccountAuthenticationError> error;
    };
    struct ConfigurationAnswer {
        std::optional<QVariantMap> values;  // by configuration identifier
        std::optional<AccountAuthenticationError> error;
    };
    struct SetAnswer {
        bool succeeded = false;
        std::optional<AccountAuthenticationError> error;
    };

    virtual ~AccountAuthenticationController() = default;
    virtual UserInformationAnswer userInformation(const QString& alternateDirectoryID) = 0;
    virtual ConfigurationAnswer configurationValues(const QStringList& identifiers,
                                                    const std::optional<QString>& alternateDirectoryID) = 0;
    virtual SetAnswer setConfigurationValue(const QString& value, const QString& identifier,
                                            const std::optional<QString>& alternateDirectoryID) = 0;

    // Called once, on a thread of the library's own, with the account's devices or with an error;
    // a server that never answers never calls it.
    using DeviceListCallback =
        std::function<void(std::optional<QList<AccountDevice>>, std::optional<AccountAuthenticationError>)>;
    // Asks the account server for the devices of the context's account. Returns at once.
    virtual void fetchDeviceList(const DeviceListRequestContext& context, DeviceListCallback callback) = 0;
};

// The settings-token services an authentication may ask tokens of, the account settings first.
inline constexpr auto kSettingsTokenServiceAccountSettings = "com.orvane.settings.token.account";
inline constexpr auto kSettingsTokenServiceSecurity = "com.orvane.settings.token.security";
// The entry of an authentication's results that says whether the account has the second level of
// two-factor security (a Boolean; absent counts as false).
inline constexpr auto kAuthenticationResultKelt2 = "com.orvane.authentication.kelt2";

// What an authentication of the account-authentication library is about.
struct AuthenticationContext {
    int serviceType = 0;
    QString accountID;                // the cloud account's "accountID"
    QString username;
    bool usernameEditable = true;
    QObject* hostWindow = nullptr;    // the window its sheets attach to (a QWindow), or none
    QStringList serviceIdentifiers;   // settings-token services
};

// The account-authentication library: makes controllers and, as its account manager, knows each
// account's security level.
class AccountAuthentication {
public:
    virtual ~AccountAuthentication() = default;
    // A new controller; none when the library cannot make one.
    virtual std::shared_ptr<AccountAuthenticationController> makeController() = 0;
    // The account's security level (4: two-factor authentication); 0 when unknown.
    virtual qint64 securityLevel(const AuthenticationAccount& account) const = 0;
    // Authenticates the context's account. The callback runs once, on a thread of the library's,
    // with the results or the error.
    using AuthenticationCallback = std::function<void(std::optional<QVariantMap> results, std::optional<Error> error)>;
    virtual void authenticate(const AuthenticationContext& context, AuthenticationCallback callback) = 0;
};

// The cloud data-protection account class: whether a person's cloud data is protected end to
// end. Asks the server: off the GUI thread.
class CloudDataProtection {
public:
    virtual ~CloudDataProtection() = default;
    // The answer for the person; none with the error when the server cannot answer.
    virtual std::optional<bool> isEnabled(const QString& personID, Error* error) const = 0;
};

} // namespace Platform
