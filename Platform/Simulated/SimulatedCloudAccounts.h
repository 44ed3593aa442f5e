#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/CloudAccounts.h"

#include <QMutex>

#include <functional>

#include <memory>

namespace Simulated {

// The account store and the account server, over accounts.plist:
//   { "Offline": bool,
//     "Accounts": [ { "Name", "Identifier", "Type", "Properties": { name: value },
//                     "UserInformation": { "Underage", "LegacyStudent", "SecurityLevel" },
//                     "Configuration": { identifier: value } } ] }
// Accounts keep their order. While "Offline" is true every call of the account server fails
// with an unreachable-server error over the network's no-connection error. An account may also
// hold "Dataclasses" (the data classes it syncs) and "DataProtection" (its person's cloud data is
// protected end to end, answered by the server for its "personID"). An authentication answers
// the Boolean kAuthenticationResultKelt2: the account's security level is 4.
//
// Devices: each account may hold "NeedsToVerifyTerms" (bool) and "Devices": [ { "SerialNumber",
// "OSName", "OSVersion", "LastUpdated" (date) } ], every field optional. "DeviceList" says how the
// server answers device-list requests: "answer" (the default: every device of the account, on a
// thread of its own), "error", "never" (the request stays unanswered) or "no-controller" (the
// library makes no controllers).
class SENTIVA_SIMULATED_EXPORT SimulatedCloudAccounts final : public Platform::AccountStore,
                                     public Platform::AccountAuthentication,
                                     public Platform::CloudDataProtection,
                                     public std::enable_shared_from_this<SimulatedCloudAccounts> {
public:
    struct NewAccount {
        QString name;
        QString type = QString::fromLatin1(Platform::kAccountTypeNimbra);
        std::optional<QString> alternateDirectoryID;
        std::optional<QString> personID;  // the account's "personID"
        bool primary = false;
        bool managed = false;
        bool underage = false;
        bool legacyStudent = false;
        qint64 securityLevel = 2;
    };

    explicit SimulatedCloudAccounts(const Machine& machine);

    Answer<Platform::AccountType> accountTypeWithIdentifier(const QString& identifier) const override;
    Answer<QList<Platform::Account>> accountsWithAccountType(const Platform::AccountType& type) const override;
    void requestAccountType(const QString& identifier,
                            std::function<void(Answer<Platform::AccountType>)> completion) override;
    void requestAccounts(const Platform::AccountType& type,
                         std::function<void(Answer<QList<Platform::Account>>)> completion) override;
    std::shared_ptr<Platform::AccountAuthenticationController> makeController() override;
    std::optional<Platform::AuthenticationAccount> authenticationAccount(const QString& alternateDirectoryID) const override;
    qint64 securityLevel(const Platform::AuthenticationAccount& account) const override;
    void authenticate(const Platform::AuthenticationContext& context, AuthenticationCallback callback) override;
    bool isEnabledForDataclass(const Platform::Account& account, const QString& dataclass) const override;
    std::optional<Platform::Error> setEnabledForDataclass(const Platform::Account& account, const QString& dataclass,
                                                          bool enabled) override;
    std::optional<bool> isEnabled(const QString& personID, Platform::Error* error) const override;
    // What the server records of a person's account: its cloud data protected end to end.
    std::optional<QString> setDataProtection(const QString& name, bool enabled);

    enum class DeviceListAnswer { answer, error, never, noController };
    // What the account daemon and the server do with an account's devices and terms.
    std::optional<QString> setNeedsToVerifyTerms(const QString& name, bool needs);
    std::optional<QString> addDevice(const QString& name, const Platform::AccountDevice& device);
    std::optional<QString> clearDevices(const QString& name);
    std::optional<QString> setDeviceListAnswer(DeviceListAnswer answer);

    // What the account daemon and the server do. Each returns why the change was refused, or none.
    std::optional<QString> addAccount(const NewAccount& account);
    std::optional<QString> removeAccount(const QString& name);
    std::optional<QString> setConfigurationValue(const QString& name, const QString& identifier, const QVariant& value);
    std::optional<QString> setOffline(bool offline);
    // The stored state; none when it cannot be read.
    std::optional<QVariantMap> state() const;

    // Test controls: the next call of that kind to the account server fails with the error.
    void failNextUserInformation(Platform::AccountAuthenticationError error);
    void failNextConfigurationRead(Platform::AccountAuthenticationError error);
    void failNextConfigurationWrite(Platform::AccountAuthenticationError error);
    // The user information the server answers next: none at all.
    void answerNextUserInformationWithNothing();
    // The account daemon's next authentication-account lookup finds none.
    void answerNextAuthenticationAccountWithNothing();

    // Keys of the state file.
    static const QString kAccountsKey, kOfflineKey, kNameKey, kIdentifierKey, kTypeKey, kPropertiesKey,
        kUserInformationKey, kUnderageKey, kLegacyStudentKey, kSecurityLevelKey, kConfigurationKey,
        kNeedsToVerifyTermsKey, kDevicesKey, kSerialNumberKey, kOSNameKey, kOSVersionKey, kLastUpdatedKey,
        kDeviceListKey, kDataclassesKey, kDataProtectionKey;

    struct Shared;

private:
    // Changes the account with that name (its index in the list), or refuses without one.
    std::optional<QString> updateAccount(const QString& name, const std::function<void(QVariantList&, qsizetype)>& change);
    // Changes the entry of the account with that name, or refuses without one.
    std::optional<QString> updateEntry(const QString& name, const std::function<void(QVariantMap&)>& change);

    std::shared_ptr<Shared> m_shared;
};

} // namespace Simulated
