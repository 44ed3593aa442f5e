/*
 * Answers account authentication calls from a state file, standing in for a remote server. Each
 * call takes the shared mutex, gets either an error or the account data, finds the account by
 * directory identifier and converts its entry to the answer. Reads go through serverState, which
 * settles injected failures, file errors and the offline switch in that order; the write makes its
 * checks inside the file's own update. Device lists are answered later, on a pool thread.
 */
#include "CloudAccountServer.h"

#include "CloudAccountEntries.h"
#include "StoredValue.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

using namespace CloudAccountEntries;
using Platform::AccountAuthenticationController;
using Platform::AccountAuthenticationError;

namespace {

AccountAuthenticationError serverError(int code, const QString& message)
{
    return {{QString::fromLatin1(AccountAuthenticationController::errorDomain), code, message}, std::nullopt};
}

AccountAuthenticationError offlineError()
{
    AccountAuthenticationError error = serverError(AccountAuthenticationController::unreachable,
                                                   QStringLiteral("The account server could not be reached."));
    error.underlying = Platform::Error{QString::fromLatin1(Platform::kURLLoadingErrorDomain),
                                       Platform::kURLErrorNotConnectedToInternet,
                                       QStringLiteral("This computer has no network connection.")};
    return error;
}

} // namespace

AccountAuthenticationError CloudAccountServer::noAccountError()
{
    return serverError(AccountAuthenticationController::noAccount, QStringLiteral("No account has that identifier."));
}

std::optional<AccountAuthenticationError> SimulatedCloudAccounts::Shared::serverState(
    std::optional<AccountAuthenticationError>& injected, QVariantMap* state) const
{
    // An injected failure wins over the file and the offline switch. The exchange empties its
    // slot, so it answers one call and the next one reaches the file. state is written only on the
    // path that returns no error.
    if (injected)
        return std::exchange(injected, std::nullopt);
    const StateFile::Contents contents = file.read();
    if (contents.error)
        return serverError(AccountAuthenticationController::refused, *contents.error);
    if (contents.boolean(SimulatedCloudAccounts::kOfflineKey).value_or(false))
        return offlineError();
    *state = contents.values;
    return std::nullopt;
}

namespace {

// The server's account for a directory identifier: its index, or the server's refusal when it
// has none (or no identifier was given).
struct ServerAccount {
    // Stays negative whenever refusal is set, so callers must test refusal before using it with
    // at().
    qsizetype index = -1;
    std::optional<AccountAuthenticationError> refusal;
};
ServerAccount serverAccount(const QVariantList& accounts, const std::optional<QString>& alternateDirectoryID)
{
    const qsizetype index = alternateDirectoryID ? indexOfDirectoryID(accounts, *alternateDirectoryID) : -1;
    if (index < 0)
        return {index, CloudAccountServer::noAccountError()};
    return {index, std::nullopt};
}

class Controller final : public AccountAuthenticationController {
public:
    explicit Controller(std::shared_ptr<SimulatedCloudAccounts::Shared> shared) : m_shared(std::move(shared)) {}

    UserInformationAnswer userInformation(const QString& alternateDirectoryID) override
    {
        QMutexLocker lock(&m_shared->mutex);
        QVariantMap state;
        if (auto error = m_shared->serverState(m_shared->failUserInformation, &state))
            return {std::nullopt, error};
        // Tested after serverState, so an injected failure or an offline answer leaves this
        // one-shot flag set for a later call. The result then holds neither an answer nor an
        // error, which differs from a refusal.
        if (std::exchange(m_shared->nothingForUserInformation, false))
            return {};
        const QVariantList accounts = accountsOf(state);
        const ServerAccount account = serverAccount(accounts, alternateDirectoryID);
        if (account.refusal)
            return {std::nullopt, account.refusal};
        const QVariantMap information = userInformationOf(accounts.at(account.index).toMap(), m_shared->file.path());
        Platform::AccountUserInformation answer;
        // Gives a value only for a real boolean. A missing key or a string such as "true" comes
        // back as unknown instead of false.
        const auto flag = [&](const QString& key) -> std::optional<bool> {
            const QVariant value = information.value(key);
            return value.typeId() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
        };
        answer.isUnderage = flag(SimulatedCloudAccounts::kUnderageKey);
        answer.isLegacyStudent = flag(SimulatedCloudAccounts::kLegacyStudentKey);
        answer.securityLevel = securityLevelOf(accounts.at(account.index).toMap(), m_shared->file.path());
        return {answer, std::nullopt};
    }

    ConfigurationAnswer configurationValues(const QStringList& identifiers,
                                            const std::optional<QString>& alternateDirectoryID) override
    {
        QMutexLocker lock(&m_shared->mutex);
        QVariantMap state;
        if (auto error = m_shared->serverState(m_shared->failConfigurationRead, &state))
            return {std::nullopt, error};
        const QVariantList accounts = accountsOf(state);
        const ServerAccount account = serverAccount(accounts, alternateDirectoryID);
        if (account.refusal)
            return {std::nullopt, account.refusal};
        const QVariantMap configuration =
            accounts.at(account.index).toMap().value(SimulatedCloudAccounts::kConfigurationKey).toMap();
        // Identifiers the account has no value for are left out and raise no error: asking for A
        // and B when only A is stored returns just A.
        QVariantMap values;
        for (const QString& identifier : identifiers) {
            if (configuration.contains(identifier))
                values.insert(identifier, configuration.value(identifier));
        }
        return {values, std::nullopt};
    }

    SetAnswer setConfigurationValue(const QString& value, const QString& identifier,
                                    const std::optional<QString>& alternateDirectoryID) override
    {
        QMutexLocker lock(&m_shared->mutex);
        // Taken before the file is touched, so an injected write failure changes nothing on disk.
        // serverState is not used here, because its separate read would fall outside the update
        // that must see and change the same state.
        if (auto injected = std::exchange(m_shared->failConfigurationWrite, std::nullopt))
            return {false, injected};
        // Read, changed and written under the file's lock, which the directory shares.
        SetAnswer answer{true, std::nullopt};
        // The callback reports refusals through answer, which starts as success, and returns true
        // only after putting a changed account list into state. A failure of the update itself is
        // tested first below and overrides answer.
        const std::optional<QString> failure = m_shared->file.update([&](QVariantMap& state) {
            if (StoredValue::boolean(state.value(SimulatedCloudAccounts::kOfflineKey), false, m_shared->file.path(),
                                     SimulatedCloudAccounts::kOfflineKey)) {
                answer = {false, offlineError()};
                return false;
            }
            QVariantList accounts = accountsOf(state);
            const ServerAccount account = serverAccount(accounts, alternateDirectoryID);
            if (account.refusal) {
                answer = {false, account.refusal};
                return false;
            }
            // entry and accounts are copies, so the change has to be put back into the list and
            // the list back into state; leaving out either step would lose it.
            QVariantMap entry = accounts.at(account.index).toMap();
            putConfigurationValue(entry, identifier, value);
            accounts[account.index] = entry;
            state.insert(SimulatedCloudAccounts::kAccountsKey, accounts);
            return true;
        });
        if (failure)
            return {false, serverError(refused, *failure)};
        return answer;
    }

    // Returns without waiting and calls back from a pool thread, or not at all when the state says
    // never. The task captures the shared state, the identifier and the callback by value, so
    // neither the controller nor the context has to outlive this call.
    void fetchDeviceList(const Platform::DeviceListRequestContext& context, DeviceListCallback callback) override
    {
        (void)QtConcurrent::run([shared = m_shared, id = context.alternateDirectoryID, callback = std::move(callback)] {
            QMutexLocker lock(&shared->mutex);
            // Device lists have no injected failure slot; an empty one makes serverState look only
            // at the file and the offline switch.
            std::optional<AccountAuthenticationError> none;
            QVariantMap state;
            if (auto error = shared->serverState(none, &state)) {
                // QMutex is not recursive, so the lock is released before calling back: a callback
                // that used this controller again would otherwise block on it.
                lock.unlock();
                callback(std::nullopt, error);
                return;
            }
            switch (deviceListAnswer(state)) {
            case SimulatedCloudAccounts::DeviceListAnswer::never:
                shared->unanswered.push_back(callback);
                return;
            case SimulatedCloudAccounts::DeviceListAnswer::error:
                lock.unlock();
                callback(std::nullopt, serverError(refused, QStringLiteral("The server refused the device list.")));
                return;
            case SimulatedCloudAccounts::DeviceListAnswer::answer:
            case SimulatedCloudAccounts::DeviceListAnswer::noController:
                break;
            }
            const QVariantList accounts = accountsOf(state);
            const ServerAccount account = serverAccount(accounts, id);
            // accounts and account are local values by now, so the rest needs no lock.
            lock.unlock();
            if (account.refusal) {
                callback(std::nullopt, account.refusal);
                return;
            }
            QList<Platform::AccountDevice> devices;
            // Devices keep their stored order, and an account without the key yields an empty
            // list, which is an answer and not an error.
            for (const QVariant& entry : accounts.at(account.index).toMap().value(SimulatedCloudAccounts::kDevicesKey).toList())
                devices.append(toDevice(entry.toMap()));
            callback(devices, std::nullopt);
        });
    }

private:
    std::shared_ptr<SimulatedCloudAccounts::Shared> m_shared;
};

} // namespace

std::shared_ptr<AccountAuthenticationController> CloudAccountServer::makeController(
    std::shared_ptr<SimulatedCloudAccounts::Shared> shared)
{
    return std::make_shared<Controller>(std::move(shared));
}

} // namespace Simulated
