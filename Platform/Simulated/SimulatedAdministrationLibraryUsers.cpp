/*
 * Serves local users, secure tokens, passwords, hints and the guest account by passing each
 * request to the account store in m_accounts, which setUserAccounts has to supply first. Passwords
 * arrive as strings, become UTF-8 buffers for one store call and are wiped before the result is
 * returned. Store calls that report a bool and a reason are turned into accountStoreUnavailable
 * errors. The battery comes from the device facts, and removing a preference takes the same path
 * as the machine-wide writes.
 */
#include "SimulatedAdministrationLibrary.h"

#include "Platform/DeviceFacts.h"

#include "SimulatedDirectoryService.h"
#include "StoredValue.h"

#include "Platform/Secret.h"

namespace Simulated {

namespace {

Platform::Error storeError(const QString& reason)
{
    return {QString::fromLatin1(Platform::AdministrationLibrary::errorDomain),
            Platform::AdministrationLibrary::accountStoreUnavailable, reason};
}

} // namespace

QList<Platform::AdministrationLibrary::LocalUser> SimulatedAdministrationLibrary::localUsers() const
{
    QString error;
    // The accounts are read before the control is entered, so a read held there answers with the
    // state from before the hold. Swapping the two would let later changes into the answer.
    const auto accounts = m_accounts->accounts(&error);
    if (m_controls.enter(Call::localUsers)) {
        qCWarning(lcMachineState) << "cannot read the local users: the read was made to fail";
        return {};
    }
    // Callers get the same empty list for a failed read as for no users; only the log tells them
    // apart.
    if (!accounts) {
        qCWarning(lcMachineState) << "cannot read the local users:" << error;
        return {};
    }
    QList<LocalUser> out;
    for (const SimulatedDirectoryService::Account& account : *accounts) {
        LocalUser user;
        user.record = account.record;
        user.hasSecureToken = account.facts.secureToken;
        user.hasEmptyPassword = account.facts.emptyPassword;
        // The store records hidden and the interface asks whether to display, so the value is
        // inverted.
        user.shouldDisplay = !account.facts.hidden;
        user.isNetworkCached = account.facts.networkCached;
        user.hasManagedSettings = account.facts.managed;
        out.append(user);
    }
    return out;
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::addSecureToken(const QString& name, const QString& password)
{
    QByteArray bytes = password.toUtf8();
    // No authorizing user is passed, with an empty password in its place; enableSecureToken makes
    // the same call with both.
    std::optional<Platform::Error> error = m_accounts->giveSecureToken(name, bytes, std::nullopt, {});
    // The wipe comes before the return, so the buffer is cleared whether or not the store refused.
    // It covers this copy only; the caller's QString is untouched.
    Platform::wipe(bytes);
    return error;
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::enableSecureToken(const QString& name,
                                                                                 const QString& password,
                                                                                 const QString& authorizingName,
                                                                                 const QString& authorizingPassword)
{
    QByteArray bytes = password.toUtf8();
    QByteArray authorizer = authorizingPassword.toUtf8();
    std::optional<Platform::Error> error = m_accounts->giveSecureToken(name, bytes, authorizingName, authorizer);
    Platform::wipe(bytes);
    Platform::wipe(authorizer);
    return error;
}

int SimulatedAdministrationLibrary::setUserPassword(const QString& name, const QString& oldPassword,
                                                    const QString& newPassword)
{
    // Reading the requested result also resets it, so it affects one call. A refusal leaves here
    // before the passwords are converted or the store is called.
    const int asked = m_nextPasswordResult.exchange(passwordSet);
    if (asked != passwordSet && asked != passwordAcceptedWithWarning)
        return asked;
    QByteArray oldBytes = oldPassword.toUtf8();
    QByteArray newBytes = newPassword.toUtf8();
    const int result = m_accounts->changePassword(name, oldBytes, newBytes);
    Platform::wipe(oldBytes);
    Platform::wipe(newBytes);
    // The requested result replaces only a success. With passwordAcceptedWithWarning asked, a
    // change that works answers the warning, while one the store refuses answers the store's own
    // code. With nothing asked, asked is passwordSet and a success stays a success.
    return result == passwordSet ? asked : result;
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::setUserHint(const QString& name, const QString& hint)
{
    const StoredValue::ChangeScope change;  // the record found decides whose hint it is
    QString reason;
    if (!m_accounts->account(name))
        return Platform::Error{QString::fromLatin1(errorDomain), noSuchUser, QStringLiteral("no user is named %1").arg(name)};
    // The hint is stored under the name in the record found, not the name passed in. The lookup is
    // repeated and dereferenced directly, so both lookups and the write belong inside the one
    // change scope.
    if (!m_accounts->setHint(m_accounts->account(name)->record.name, hint, &reason))
        return storeError(reason);
    return std::nullopt;
}

// Every change is written when it is made: committing only checks that the record is there.
std::optional<Platform::Error> SimulatedAdministrationLibrary::commitUser(const QString& name)
{
    // An unknown name is the only failure this can report.
    if (!m_accounts->account(name))
        return Platform::Error{QString::fromLatin1(errorDomain), noSuchUser, QStringLiteral("no user is named %1").arg(name)};
    return std::nullopt;
}

bool SimulatedAdministrationLibrary::isGuestEnabled() const
{
    return m_accounts->isGuestEnabled();
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::setGuestEnabled(bool enabled)
{
    QString reason;
    // The store fills reason when it fails, and that text becomes the error's message.
    if (!m_accounts->setGuestEnabled(enabled, &reason))
        return storeError(reason);
    return std::nullopt;
}

bool SimulatedAdministrationLibrary::isGuestConfiguredEnabled() const
{
    return m_accounts->isGuestConfiguredEnabled();
}

bool SimulatedAdministrationLibrary::hasBattery() const
{
    return m_deviceFacts->fact(QStringLiteral("Battery")).toBool();
}

std::optional<Platform::Error> SimulatedAdministrationLibrary::updateEncryptionPasswordPolicy(const QString& name,
                                                                                              const QString& password,
                                                                                              bool encryptionOn)
{
    QByteArray bytes = password.toUtf8();
    std::optional<Platform::Error> error = m_accounts->setEncryptionPolicy(name, bytes, encryptionOn);
    // Wiped after the store has used it, on success and failure alike, as in the token calls.
    Platform::wipe(bytes);
    return error;
}

bool SimulatedAdministrationLibrary::removeMachineWidePreference(const QString& key, const QString& domain)
{
    // An invalid QVariant stands for removal. Going through the common write means a forced key is
    // refused here too, and a failure armed for the next machine-wide write also stops a removal.
    return writeMachineWideOrLog(key, domain, QVariant());
}

} // namespace Simulated
