#pragma once

#include "Platform/Simulated/SimulatedCallControls.h"
#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"

#include <QMutex>
#include <QObject>

#include <atomic>

class QWindow;

namespace Simulated {

class SimulatedPrompts;
class SimulatedAssessmentService;
class SimulatedExecutionPolicyService;
class SimulatedAuthorizationDatabase;
class SimulatedUserAuthentication;
class SimulatedDirectoryService;
class SimulatedDefaults;

// The administration library over the machine's directory. The authenticated operation prompts
// with SimulatedPrompts over the window and grants the shared configuration's rights to an
// administrator whose password verifies (one try; a wrong one is denied). The check runs off the
// GUI thread. Machine-wide preferences go to the defaults store, unless a profile forces the key.
class SENTIVA_SIMULATED_EXPORT SimulatedAdministrationLibrary final : public Platform::AdministrationLibrary {
public:
    SimulatedAdministrationLibrary(std::shared_ptr<Platform::DirectoryService> directory,
                                   std::shared_ptr<SimulatedPrompts> prompts,
                                   std::shared_ptr<SimulatedDefaults> defaults,
                                   std::shared_ptr<Platform::DeviceFacts> deviceFacts);
    ~SimulatedAdministrationLibrary() override;

    std::shared_ptr<Platform::AuthenticationConfiguration> createSharedConfiguration(int option,
                                                                                    const QStringList& rights) override;
    void destroyCachedCredentials() override;
    void authenticate(quintptr windowNumber, AuthenticationCallback callback) override;
    void withdrawAuthentication(quintptr windowNumber) override;
    bool authenticateWithAuthorization(std::shared_ptr<Platform::Authorization> authorization) override;
    bool writeMachineWideBooleanPreference(bool value, const QString& key, const QString& domain) override;
    int appInstallationRestrictionLevel() const override;
    bool setAppInstallationRestrictionLevel(int level, Platform::Error* error) override;

    // The services that keep the restriction level and decide which levels may be chosen.
    void setAppPolicy(std::shared_ptr<SimulatedAssessmentService> assessment,
                      std::shared_ptr<SimulatedExecutionPolicyService> executionPolicy);
    // Test control: the next restriction level is not stored.
    void failNextLevelWrite() { m_failNextLevelWrite = true; }
    // The directory's user named by the device fact "ConsoleUser".
    std::optional<Platform::UserRecord> currentUser() const override;
    std::optional<QString> automaticLoginUser() const override;
    // What the login window's settings record: the automatic-login user, or none.
    bool setAutomaticLoginUser(const std::optional<QString>& name, QString* error);
    static inline const QString kLoginWindowDomain = QStringLiteral("com.orvane.loginwindow");
    static inline const QString kAutoLoginUserKey = QStringLiteral("autoLoginUser");
    // A machine-wide write: refused, with the reason, for a key a profile forces, and when the
    // forced values cannot be read (a key a profile may force is never written blind).
    bool writeMachineWide(const QString& key, const QString& domain, const QVariant& value, QString* error);

    bool writeMachineWideIntegerPreference(qint64 value, const QString& key, const QString& domain) override;
    bool writeMachineWideStringPreference(const QString& value, const QString& key, const QString& domain) override;
    bool writeMachineWideArrayPreference(const QVariantList& value, const QString& key, const QString& domain) override;
    bool writeMachineWideDictionaryPreference(const QVariantMap& value, const QString& key,
                                              const QString& domain) override;
    bool writeOutMachineWidePreferences(const QString& domain) override;
    std::optional<Platform::Error> setRightsShared(bool shared, const QStringList& rights) override;
    std::optional<UserAuthenticationFlags> authenticationFlags(const QString& userName) const override;

    // The authorization database the settings lock changes, and the users' sign-in flags. While
    // the right "system.preferences" is shared, a granted prompt's authorization is kept by the
    // shared authenticator and serves the later requests it covers (until the credentials are
    // destroyed); while it is locked, every request prompts.
    void setSettingsStores(std::shared_ptr<SimulatedAuthorizationDatabase> authorizationDatabase,
                           std::shared_ptr<SimulatedUserAuthentication> userAuthentication);
    // Test controls: the next machine-wide write (of any type) is not taken; the next
    // settings-lock operation fails.
    void failNextMachineWideWrite() { m_failNextMachineWideWrite = true; }
    void failNextSettingsLock() { m_failNextSettingsLock = true; }

    // Test controls: the configuration made last, the credentials the shared authenticator holds.
    std::shared_ptr<Platform::AuthenticationConfiguration> sharedConfiguration() const;
    std::shared_ptr<Platform::Authorization> cachedAuthorization() const;

    // Local users, secure tokens, passwords and the guest account, over the directory's accounts.
    void setUserAccounts(std::shared_ptr<SimulatedDirectoryService> accounts) { m_accounts = std::move(accounts); }
    QList<LocalUser> localUsers() const override;
    // Test controls over the reads of the local users. A held read has read the accounts and
    // waits before it answers, so a change made meanwhile is not in its answer; a failed one
    // answers no users, as when the accounts cannot be read.
    enum class Call { localUsers };
    SimulatedCallControls<Call>& controls() const { return m_controls; }
    std::optional<Platform::Error> addSecureToken(const QString& name, const QString& password) override;
    std::optional<Platform::Error> enableSecureToken(const QString& name, const QString& password,
                                                     const QString& authorizingName,
                                                     const QString& authorizingPassword) override;
    int setUserPassword(const QString& name, const QString& oldPassword, const QString& newPassword) override;
    std::optional<Platform::Error> setUserHint(const QString& name, const QString& hint) override;
    std::optional<Platform::Error> commitUser(const QString& name) override;
    bool isGuestEnabled() const override;
    std::optional<Platform::Error> setGuestEnabled(bool enabled) override;
    bool isGuestConfiguredEnabled() const override;
    // The device fact "Battery" (Boolean; none: no battery).
    bool hasBattery() const override;
    bool removeMachineWidePreference(const QString& key, const QString& domain) override;
    std::optional<Platform::Error> updateEncryptionPasswordPolicy(const QString& name, const QString& password,
                                                                  bool encryptionOn) override;
    // Test control: the next password set answers the result. A refusal is answered without
    // setting the password; passwordAcceptedWithWarning is answered once the password was set.
    void answerNextPasswordSet(int result) { m_nextPasswordResult = result; }

    // The window with that number among the application's windows, or null.
    static QWindow* windowWithNumber(quintptr windowNumber);

private:
    void answer(AuthenticationCallback callback, std::shared_ptr<Platform::Authorization> authorization,
                std::optional<Platform::Error> error);
    QStringList currentRights() const;

    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<SimulatedPrompts> m_prompts;
    std::shared_ptr<SimulatedDefaults> m_defaults;
    std::shared_ptr<Platform::DeviceFacts> m_deviceFacts;
    std::unique_ptr<QObject> m_context;  // continuations end with the library
    mutable QMutex m_mutex;
    std::shared_ptr<Platform::AuthenticationConfiguration> m_configuration;
    std::shared_ptr<Platform::Authorization> m_cached;
    std::shared_ptr<SimulatedAssessmentService> m_assessment;
    std::shared_ptr<SimulatedExecutionPolicyService> m_executionPolicy;
    std::atomic_bool m_failNextLevelWrite = false;
    bool writeMachineWideOrLog(const QString& key, const QString& domain, const QVariant& value);
    std::shared_ptr<SimulatedAuthorizationDatabase> m_authorizationDatabase;
    std::shared_ptr<SimulatedUserAuthentication> m_userAuthentication;
    std::atomic_bool m_failNextMachineWideWrite = false;
    std::atomic_bool m_failNextSettingsLock = false;
    std::shared_ptr<SimulatedDirectoryService> m_accounts;
    mutable SimulatedCallControls<Call> m_controls;
    std::atomic_int m_nextPasswordResult = passwordSet;  // passwordSet: none asked
};

} // namespace Simulated
