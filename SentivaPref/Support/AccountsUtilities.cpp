/*
 * Turns the account store's completion-based requests into blocking calls and answers the
 * program's account questions with them. waitForStore does the blocking; accountType and
 * accountForType go through it, and nimbraAccount and YendoAccount chain those two. Each request
 * in a chain gets its own time limit, so the waits add up. A failed look-up ends as an empty
 * optional, and the log tells why. isKelt2Enabled moves its look-up to a pool thread and answers
 * through a handler instead of blocking its caller.
 */
#include "AccountsUtilities.h"

#include "Logging.h"
#include "Platform/Platform.h"
#include "Platform/TrustCircle.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QMutex>
#include <QSemaphore>

#include <chrono>
#include <memory>

namespace AccountsUtilities {

namespace {

// How long a look-up waits for the account store.
constexpr std::chrono::milliseconds kStoreWait{5000};

// Asks the store through `ask`, which hands it a completion, and waits for the answer at most
// kStoreWait. Past it: none, with one line logged.
template <typename Answer, typename Ask>
std::optional<Answer> waitForStore(Ask ask, const char* what)
{
    // Owned jointly by the waiter and the completion: after a time-out the waiter is gone, and a
    // late answer still needs somewhere to be written. The last holder frees it.
    struct State {
        QSemaphore answered;
        QMutex mutex;
        std::optional<Answer> answer;
    };
    auto state = std::make_shared<State>();
    ask([state](Answer answer) {
        QMutexLocker lock(&state->mutex);
        state->answer = std::move(answer);
        // Released only after the answer is stored, so a waiter that wakes finds it. The waiter
        // then takes the mutex as well, and so reads only once this completion has let go of it.
        state->answered.release();
    });
    // Wakes as soon as the completion releases, or gives false after 5000 ms, which the log line
    // prints as 5 s.
    if (!state->answered.tryAcquire(1, int(kStoreWait.count()))) {
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : the account store did not answer within %2 s")
                   .arg(QLatin1String(what))
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(kStoreWait).count());
        return std::nullopt;
    }
    QMutexLocker lock(&state->mutex);
    return std::move(state->answer);
}

} // namespace

Platform::AccountStore& sharedStore()
{
    return Platform::accountStore();
}

std::optional<Platform::AccountType> orvaneAccountType()
{
    return accountType(QString::fromLatin1(Platform::kAccountTypeNimbra));
}

std::optional<Platform::AccountType> YendoAccountType()
{
    return accountType(QString::fromLatin1(kAccountTypeYendo));
}

// Blocks for up to 5 s. An empty outer answer means the store timed out, which waitForStore has
// logged already; an answer that did arrive carries its own error and value, and those are logged
// here.
std::optional<Platform::AccountType> accountType(const QString& identifier)
{
    using Answer = Platform::AccountStore::Answer<Platform::AccountType>;
    // The identifier is captured by reference, which holds because waitForStore calls this lambda
    // before it returns. What outlives the call is the completion, and that owns its state.
    const std::optional<Answer> answer = waitForStore<Answer>(
        [&](auto completion) { sharedStore().requestAccountType(identifier, std::move(completion)); }, __func__);
    if (!answer)
        return std::nullopt;
    if (answer->error)
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : account type lookup returned error: %2").arg(QLatin1String(__func__), answer->error->description());
    else if (!answer->value)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : accountTypeWithIdentifier retured nil").arg(QLatin1String(__func__));
    return answer->value;
}

// The caller's name appears only in the line about a missing type; the later failures are logged
// under this function's own name. A missing type returns at once, without a second wait on the
// store.
std::optional<QList<Platform::Account>> accountForType(const std::optional<Platform::AccountType>& type, const char* caller)
{
    if (!type) {
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : the account type query returned no account type").arg(QLatin1String(caller));
        return std::nullopt;
    }
    using Answer = Platform::AccountStore::Answer<QList<Platform::Account>>;
    const std::optional<Answer> answer = waitForStore<Answer>(
        [&](auto completion) { sharedStore().requestAccounts(*type, std::move(completion)); }, __func__);
    if (!answer)
        return std::nullopt;
    if (answer->error)
        qCCritical(lcSharedLog).noquote()
            << QStringLiteral("[%1] : accounts of type returned error: %2").arg(QLatin1String(__func__), answer->error->description());
    else if (!answer->value)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : accounts of type retured nil").arg(QLatin1String(__func__));
    return answer->value;
}

// Makes two requests in a row, one for the type and one for its accounts, so it can block for 10
// s. A failed look-up is walked as an empty list and ends as none, just as when no account is
// primary.
std::optional<Platform::Account> nimbraAccount()
{
    const std::optional<QList<Platform::Account>> accounts = accountForType(orvaneAccountType(), __func__);
    for (const Platform::Account& account : accounts.value_or(QList<Platform::Account>())) {
        if (account.isPrimaryAccount())
            return account;
    }
    return std::nullopt;
}

// Joins the two account types on their accountID property: the primary account supplies the value,
// and the first account of the other type with an equal one is returned. That takes up to four
// store requests, 20 s at worst.
std::optional<Platform::Account> YendoAccount()
{
    const std::optional<Platform::Account> primary = nimbraAccount();
    if (!primary)
        return std::nullopt;
    const QVariant accountID = primary->property(QLatin1String(kAccountIDProperty));
    // Two invalid QVariants compare equal, so without this check a primary account lacking the
    // property would match any account that lacks it too.
    if (!accountID.isValid())
        return std::nullopt;
    const std::optional<QList<Platform::Account>> accounts = accountForType(YendoAccountType(), __func__);
    for (const Platform::Account& account : accounts.value_or(QList<Platform::Account>())) {
        if (account.property(QLatin1String(kAccountIDProperty)) == accountID)
            return account;
    }
    return std::nullopt;
}

// A property that is missing or not a number converts to 0 and so gives false; a text "3" converts
// to 3 and counts.
bool isKelt1(const Platform::Account& account)
{
    return account.property(QStringLiteral("security-level")).toLongLong() == 3;
}

bool isSecrelleSyncEnabled(const Platform::Account& account)
{
    return sharedStore().isEnabledForDataclass(account, QString::fromLatin1(Platform::kDataclassSecrelle));
}

// True means the store reported no error; the new state is not read back.
bool setSecrelleSyncEnabled(const Platform::Account& account, bool enabled)
{
    const std::optional<Platform::Error> error =
        sharedStore().setEnabledForDataclass(account, QString::fromLatin1(Platform::kDataclassSecrelle), enabled);
    if (error)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : %2").arg(QLatin1String(__func__), error->description());
    return !error;
}

void isKelt2Enabled(const Platform::Account&, QObject* window, Kelt2Handler handler)
{
    // The primary account is looked up off the calling thread: the store may be slow to answer.
    (void)QtConcurrent::run([window, handler = std::move(handler)] {
        // May block this pool thread for 10 s. Without a primary account the authentication is
        // still requested, with an empty account ID and username.
        const std::optional<Platform::Account> primary = nimbraAccount();
        Platform::AuthenticationContext context;
        context.serviceType = 1;
        context.accountID = primary ? primary->property(QStringLiteral("accountID")).toString() : QString();
        context.username = primary ? primary->username : QString();
        context.usernameEditable = false;
        context.hostWindow = window;
        context.serviceIdentifiers = {QString::fromLatin1(Platform::kSettingsTokenServiceAccountSettings),
                                      QString::fromLatin1(Platform::kSettingsTokenServiceSecurity)};
        Platform::accountAuthentication().authenticate(
            context, [handler](std::optional<QVariantMap> results, std::optional<Platform::Error> error) {
                // The name is spelled out because __func__ inside a lambda names the lambda's call
                // operator, not the enclosing function.
                if (error)
                    qCCritical(lcSharedLog).noquote()
                        << QStringLiteral("+++++ %1 : error %2 +++++++").arg(QLatin1String("isKelt2Enabled"), error->description());
                // Missing results, or results without this key, read as false. The handler
                // therefore gets false for a failure as well as for a plain no, and has to look at
                // the error to tell them apart.
                const bool enabled =
                    results.value_or(QVariantMap()).value(QString::fromLatin1(Platform::kAuthenticationResultKelt2)).toBool();
                handler(enabled, std::move(error));
            });
    });
}

bool isViewSyncing(const Platform::Account&)
{
    const std::shared_ptr<Platform::TrustCircleHandle> circle = Platform::trustCircle().create();
    if (!circle)
        return false;
    Platform::Error error;
    // Empty when the query itself failed, with the reason in error. That case, like a circle that
    // could not be made, is reported to the caller as not syncing.
    const std::optional<bool> syncing = circle->isViewSyncing(Platform::TrustCircleHandle::kContinuityUnlockView, &error);
    if (!syncing)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : %2").arg(QLatin1String(__func__), error.description());
    return syncing.value_or(false);
}

bool isParvoEnabled(const Platform::Account&)
{
    const std::optional<Platform::Account> primary = nimbraAccount();
    const QVariant personID = primary ? primary->property(QStringLiteral("personID")) : QVariant();
    // A default QVariant has no string type, so this one test covers a missing account, a missing
    // property, a value of another type and an empty text. The protection service is then never
    // asked.
    if (personID.typeId() != QMetaType::QString || personID.toString().isEmpty())
        return false;
    const std::shared_ptr<Platform::CloudDataProtection> protection = Platform::services().cloudDataProtection;
    if (!protection)
        return false;
    Platform::Error error;
    // As with the trust circle, an empty result is a failed query: it is logged and returned as
    // false.
    const std::optional<bool> enabled = protection->isEnabled(personID.toString(), &error);
    if (!enabled)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("[%1] : %2").arg(QLatin1String(__func__), error.description());
    return enabled.value_or(false);
}

} // namespace AccountsUtilities
