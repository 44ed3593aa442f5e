/*
 * Feeds a list model with the users who still lack a secure token, and gives tokens to those whose
 * password was entered. A fetch copies the engine's unlock credentials on the GUI thread, lets a
 * worker sort the local users into a snapshot, then merges that into the rows inside a model
 * reset. Enabling works the same way: copied passwords go to a worker, and the answers come back
 * to remove rows or fill an alert. Both suspend in the middle, so the table may be destroyed or
 * changed before they resume, and they check for that.
 */
#include "FDEMultiUserTableDatasource.h"

#include "OstremAlertPresenter.h"
#include "SentivaPrefDebugLog.h"
#include "ZVFSController.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include "Platform/DiskManagement.h"
#include "Platform/InternalPolicy.h"
#include "Platform/Platform.h"
#include "Platform/SafeText.h"
#include "Platform/Secret.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

QString namesOf(const QList<Platform::AdministrationLibrary::LocalUser>& users)
{
    QStringList names;
    for (const auto& user : users)
        names.append(FDEUser::loggedName(user));
    return QStringLiteral("(%1)").arg(names.join(QStringLiteral(", ")));
}

} // namespace

// What one read of the local users found, off the GUI thread.
struct FDEMultiUserTableDatasource::Snapshot {
    // Matched among the displayed, non-guest users before tokens are looked at, so it may be a
    // token holder who gets no row.
    std::optional<LocalUser> match;
    QList<LocalUser> secureTokenUsers;
    // Filled on a ZVFS volume only, and whether or not the token-holding administrators were asked
    // for.
    QList<LocalUser> emptyPasswordUsers;
    UserList lockedOut;  // new users, made with the unlock credentials
};

FDEMultiUserTableDatasource::FDEMultiUserTableDatasource(ZVFSController* engine, QObject* parent)
    : QAbstractListModel(parent), m_engine(engine)
{
}

FDEMultiUserTableDatasource::~FDEMultiUserTableDatasource()
{
    // The users are shared pointers that others may still hold, so destroying the list alone would
    // not be sure to wipe their passwords.
    clearEnteredPasswords();
}

int FDEMultiUserTableDatasource::rowCount(const QModelIndex& parent) const
{
    // A flat list: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant FDEMultiUserTableDatasource::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which userAt() gives null, so it needs no check of its own.
    const std::shared_ptr<FDEUser> user = userAt(index.row());
    if (!user || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case FullNameRole: return user->fullName();
    case NameRole: return user->name();
    case HasPasswordRole: return user->hasPassword;
    // Tells a view only that something was entered; the password itself is not handed out through
    // any role.
    case PasswordEnteredRole: return !user->clearTextPassword().isEmpty();
    case IsAdministratorRole: return user->isAdministrator();
    default: return {};
    }
}

QHash<int, QByteArray> FDEMultiUserTableDatasource::roleNames() const
{
    return {{NameRole, "name"},
            {FullNameRole, "fullName"},
            {HasPasswordRole, "hasPassword"},
            {PasswordEnteredRole, "passwordEntered"},
            {IsAdministratorRole, "isAdministrator"}};
}

std::shared_ptr<FDEUser> FDEMultiUserTableDatasource::userAt(int row) const
{
    return row >= 0 && row < m_users.size() ? m_users.at(row) : nullptr;
}

bool FDEMultiUserTableDatasource::isZVFSVolume()
{
    static std::once_flag once;
    static bool zvfs = false;
    // Reads may run on several worker threads at once: one asks the service and the others wait
    // for its answer. The outcome is kept for the life of the process, including the false left by
    // a missing manager or an error.
    std::call_once(once, [] {
        const std::shared_ptr<Platform::DiskManagementManager> manager = Platform::diskManagement().makeManager();
        if (!manager)
            return;
        int result = 0;
        const std::optional<Platform::DiskReference> disk = manager->diskForPath(QStringLiteral("/"), &result);
        if (disk)
            zvfs = manager->isZVFS(*disk, &result);
        // An error from either call outweighs the answer, so a volume counts as ZVFS only when
        // both steps succeeded.
        if (result != 0) {
            qCWarning(lcSystem).noquote()
                << QStringLiteral("### Error:%1 File:%2 Line:%3").arg(result).arg(QLatin1String(__FILE__)).arg(__LINE__);
            zvfs = false;
        }
    });
    return zvfs;
}

// Runs on a worker thread. It is static so that it cannot touch the table, which belongs to the
// GUI thread and may be gone before this ends.
FDEMultiUserTableDatasource::Snapshot FDEMultiUserTableDatasource::readUsers(
    const std::optional<QString>& name, bool collectSecureTokenUsers, const std::optional<QString>& unlockName,
    const std::optional<QString>& unlockPassword)
{
    Snapshot snapshot;
    Platform::AdministrationLibrary& administration = Platform::administration();
    const QList<LocalUser> users = administration.localUsers();
    const QString loggedInUUID = administration.currentUser().value_or(Platform::UserRecord{}).uuid;
    const bool zvfs = isZVFSVolume();
    const bool internalUI =
        Platform::allowsInternalSecurityPolicies(Platform::deviceFacts(), QStringLiteral("com.orvane.zemvar"));
    qCInfo(lcSystem).noquote() << QStringLiteral("Total localUsers found: %1").arg(users.size());
    for (const LocalUser& user : users) {
        const qint64 uid = user.record.userID;
        if (!user.shouldDisplay) {
            qCInfo(lcSystem).noquote() << QStringLiteral("shouldDisplayUser returned false for user: %1 ").arg(uid);
            continue;
        }
        if (user.isGuest) {
            qCInfo(lcSystem).noquote() << QStringLiteral("Guest user found with userID: %1 ").arg(uid);
            continue;
        }
        if (name && (user.record.name == *name || user.record.fullName == *name)) {
            if (snapshot.match)
                qCWarning(lcSystem).noquote()
                    << QStringLiteral("Unlock user ambiguity more then one account named %1 (uid %2 and %3)")
                           .arg(Platform::SafeText::escaped(*name))
                           .arg(snapshot.match->record.userID)
                           .arg(uid);
            qCInfo(lcSystem).noquote()
                << QStringLiteral("UID for user to be returned with username %1: (%2)").arg(Platform::SafeText::escaped(*name)).arg(uid);
            // A later match replaces an earlier one: with uids 501 and 502 both answering to the
            // name, the warning is logged and 502 is returned.
            snapshot.match = user;
        }
        // On ZVFS a token holder is sorted into the token lists and gets no row. An administrator
        // with an empty password lands in both lists when collecting is on, and in
        // emptyPasswordUsers alone when it is off. On other volumes a token holder is skipped and
        // both lists stay empty.
        if (zvfs) {
            if (user.hasSecureToken) {
                qCInfo(lcSystem).noquote() << QStringLiteral("Secure token is enabled for User: %1").arg(uid);
                if (user.hasEmptyPassword) {
                    snapshot.emptyPasswordUsers.append(user);
                    if (internalUI)
                        qCInfo(lcSystem).noquote() << "User has empty password";
                }
                if (collectSecureTokenUsers && user.record.isAdministrator)
                    snapshot.secureTokenUsers.append(user);
                else if (collectSecureTokenUsers)
                    qCInfo(lcSystem).noquote()
                        << QStringLiteral("User not added to secureTokenUsersArray with initial count: %1 and isAdmin: %2")
                               .arg(snapshot.secureTokenUsers.size())
                               .arg(int(user.record.isAdministrator));
                continue;
            }
            qCInfo(lcSystem).noquote() << QStringLiteral("Secure token not enabled for user with uid: %1").arg(uid);
        } else if (user.hasSecureToken) {
            qCInfo(lcSystem).noquote() << "User can unlock FDE";
            continue;
        }
        // Reached only by displayed, non-guest users without a secure token, on either kind of
        // volume.
        snapshot.lockedOut.append(FDEUser::fdeUserWithUser(user, loggedInUUID, unlockName, unlockPassword));
    }
    return snapshot;
}

QCoro::Task<FDEMultiUserTableDatasource::FetchResult> FDEMultiUserTableDatasource::fetchUsersReturningUserWithName(
    std::optional<QString> name, bool clearState, bool collectSecureTokenUsers)
{
    std::optional<QString> unlockName;
    std::optional<QString> unlockPassword;
    // Read here, on the GUI thread, because the worker must not touch the engine.
    if (m_engine && m_engine->unlockCredentials()) {
        unlockName = Platform::copySecret(m_engine->unlockCredentials()->name);
        unlockPassword = Platform::copySecret(m_engine->unlockCredentials()->password);
    }
    // The copies move to the reader, which wipes them.
    QFuture<Snapshot> reading = QtConcurrent::run(
        [name, collectSecureTokenUsers, unlockName = std::move(unlockName), unlockPassword = std::move(unlockPassword)]() mutable {
            Snapshot snapshot = readUsers(name, collectSecureTokenUsers, unlockName, unlockPassword);
            if (unlockName)
                Platform::wipe(*unlockName);
            if (unlockPassword)
                Platform::wipe(*unlockPassword);
            return snapshot;
        });
    // The table may be deleted while the coroutine is suspended; the guarded pointer tells so
    // afterwards.
    QPointer<FDEMultiUserTableDatasource> self(this);
    const bool lent = m_engine && m_engine->unlockCredentials();
    // Taken in the same turn as the copies, so it names the request that lent them. If it is 7
    // here and 8 after the wait, credentials are present again but belong to another request, and
    // the passwords are cleared.
    const quint64 lentBy = lent ? m_engine->unlockCredentialsSerial() : 0;
    // A count, not a flag, because fetches may overlap; refresh() and ensureFetched() hold back
    // while it is above zero.
    ++m_fetching;
    Snapshot snapshot = co_await reading;
    // No member may be used from here on once the table is gone, not even the counter.
    if (!self)
        co_return FetchResult{};
    --m_fetching;
    // A request that ended meanwhile took its password with it, also when another one began
    // since: none is kept for its unlock user.
    if (lent && !(m_engine && m_engine->unlockCredentials() && m_engine->unlockCredentialsSerial() == lentBy)) {
        for (const std::shared_ptr<FDEUser>& user : std::as_const(snapshot.lockedOut))
            user->clearClearTextPassword();
    }
    apply(snapshot, clearState);
    // Only the last of overlapping fetches starts the extra read, and the flag is cleared first so
    // that one read answers all the asks. It is not awaited: the caller gets the result of its own
    // fetch.
    if (m_fetching == 0 && std::exchange(m_refreshAgain, false))
        refresh();
    QStringList descriptions;
    for (const auto& user : std::as_const(m_users))
        descriptions.append(user->description());
    SENTIVA_DEBUG_LOG(QStringLiteral("fetchUsers: (%1) ioSecureTokenUsersArray: %2")
                          .arg(descriptions.join(QStringLiteral(", ")),
                               collectSecureTokenUsers ? namesOf(snapshot.secureTokenUsers) : QStringLiteral("nil")));
    co_return FetchResult{snapshot.match, snapshot.secureTokenUsers};
}

QCoro::Task<> FDEMultiUserTableDatasource::fetchUsers(bool clearState)
{
    co_await fetchUsersReturningUserWithName(std::nullopt, clearState, false);
}

QCoro::Task<> FDEMultiUserTableDatasource::ensureFetched()
{
    if (m_fetched || m_fetching != 0)
        co_return;
    // The page shows what the first fetch finds: it is part of the pane's load, until the turn
    // after the lists changed.
    PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("users who can unlock the disk"));
    co_await fetchUsers(true);
    // The empty lambda is there to hold a copy of the token until the event loop has run the
    // timer.
    QTimer::singleShot(0, QCoreApplication::instance(), [loading] {});
}

QCoro::Task<> FDEMultiUserTableDatasource::refresh()
{
    // A fetch under way may have read the users before this change: one more read follows it.
    if (m_fetching != 0) {
        m_refreshAgain = true;
        co_return;
    }
    // A clearing fetch would wipe the passwords entered and replace the user objects a running
    // request works with.
    if (!usersToEnableForFDE().isEmpty())
        co_return;
    co_await fetchUsers(true);
}

void FDEMultiUserTableDatasource::apply(Snapshot& snapshot, bool clearState)
{
    // All changes to m_users, the sorting included, stay between begin and end of the reset, so
    // views do not read rows that are half rebuilt.
    beginResetModel();
    if (clearState) {
        // Must come before the list is emptied, since it reaches the users through m_users.
        clearEnteredPasswords();
        m_users.clear();
        m_emptyPasswordUsers.clear();
    }
    m_emptyPasswordUsers.append(snapshot.emptyPasswordUsers);
    for (std::shared_ptr<FDEUser>& candidate : snapshot.lockedOut) {
        // A known user keeps the same object, and with it the entered password and the pointers
        // others hold; only the account record and hasPassword are brought up to date.
        if (const std::shared_ptr<FDEUser> known = fdeUserWithFullName(candidate->fullName())) {
            known->replaceUserObjectWithUser(candidate->user());
            known->hasPassword = candidate->hasPassword;
        } else {
            m_users.append(std::move(candidate));
        }
    }
    sortUsers();
    // Set before the reset ends and usersChanged() is emitted, so a listener that asks
    // hasFetched() already gets true.
    m_fetched = true;
    endResetModel();
    emit usersChanged();
}

void FDEMultiUserTableDatasource::sortUsers()
{
    // Users with a password come first, then names by character code, capitals before small
    // letters. Ben and Zoe with passwords and Adam without give Ben, Zoe, Adam. Equal names keep
    // their order.
    std::stable_sort(m_users.begin(), m_users.end(), [](const auto& a, const auto& b) {
        if (a->hasPassword != b->hasPassword)
            return a->hasPassword;
        return QString::compare(a->fullName(), b->fullName(), Qt::CaseSensitive) < 0;
    });
}

FDEMultiUserTableDatasource::UserList FDEMultiUserTableDatasource::usersToEnableForFDE() const
{
    UserList ready;
    for (const auto& user : m_users) {
        // An empty entry is the same as none, so a user is not ready until at least one character
        // was entered.
        if (!user->clearTextPassword().isEmpty())
            ready.append(user);
    }
    return ready;
}

void FDEMultiUserTableDatasource::removeUser(const std::shared_ptr<FDEUser>& user)
{
    // Compares pointers, not names: after a clearing fetch, an older object for the same person is
    // not found and nothing happens.
    const qsizetype row = user ? m_users.indexOf(user) : -1;
    if (row < 0)
        return;
    beginRemoveRows({}, int(row), int(row));
    m_users.removeAt(row);
    endRemoveRows();
    // The reference must be to a pointer held outside m_users, because removeAt() destroys the
    // table's own one before this line uses it.
    user->clearClearTextPassword();
}

std::shared_ptr<FDEUser> FDEMultiUserTableDatasource::fdeUserWithFullName(const QString& fullName) const
{
    for (const auto& user : m_users) {
        if (user->fullName() == fullName)
            return user;
    }
    return nullptr;
}

void FDEMultiUserTableDatasource::reloadData()
{
    // An empty table has no last row to name. No roles are given, which tells views that every
    // role may have changed.
    if (!m_users.isEmpty())
        emit dataChanged(index(0), index(int(m_users.size()) - 1));
}

void FDEMultiUserTableDatasource::clearEnteredPasswords()
{
    // The rows stay and no signal is sent; views learn of the change through reloadData() or a
    // reset.
    for (const auto& user : std::as_const(m_users))
        user->clearClearTextPassword();
}

QCoro::Task<bool> FDEMultiUserTableDatasource::enableUsersAllowEscape(bool allowEscape,
                                                                      std::optional<QString> unlockUserName,
                                                                      std::optional<QString> unlockUserPassword)
{
    // Both are needed; with only one of them the tokens are asked for without an authorizing user.
    const bool withCredentials = unlockUserName && unlockUserPassword;
    struct Job {
        QString name;
        QString password;
    };
    // This copy fixes the order for the whole run: users, jobs and errors match by index even if
    // the table changes during the wait. It also keeps the user objects alive.
    const UserList users = usersToEnableForFDE();
    QList<Job> jobs;
    for (const auto& user : users)
        jobs.append({user->name(), Platform::copySecret(user->clearTextPassword())});
    QString authorizingName = withCredentials ? Platform::copySecret(*unlockUserName) : QString();
    QString authorizingPassword = withCredentials ? Platform::copySecret(*unlockUserPassword) : QString();
    if (unlockUserPassword)
        Platform::wipe(*unlockUserPassword);

    // The tokens are given one after the other, off the GUI thread, which wipes the passwords it
    // was handed; the answer of each is an error or none.
    QFuture<QList<std::optional<Platform::Error>>> enabling =
        QtConcurrent::run([jobs = std::move(jobs), withCredentials, authorizingName = std::move(authorizingName),
                           authorizingPassword = std::move(authorizingPassword)]() mutable {
            QList<std::optional<Platform::Error>> errors;
            Platform::AdministrationLibrary& administration = Platform::administration();
            // A failure does not stop the loop, and each job adds exactly one answer. If the
            // second of three fails, the first and third leave the table and the alert names the
            // second.
            for (Job& job : jobs) {
                if (withCredentials) {
                    SENTIVA_DEBUG_LOG(QStringLiteral("enableUsersAllowEscape: have unlock credentials"));
                    errors.append(
                        administration.enableSecureToken(job.name, job.password, authorizingName, authorizingPassword));
                } else {
                    SENTIVA_DEBUG_LOG(QStringLiteral("enableUsersAllowEscape: do not have unlock credentials"));
                    errors.append(administration.addSecureToken(job.name, job.password));
                }
                Platform::wipe(job.password);
            }
            Platform::wipe(authorizingName);
            Platform::wipe(authorizingPassword);
            return errors;
        });
    QPointer<FDEMultiUserTableDatasource> self(this);
    // What follows uses local copies, so failures are still reported when the table is gone; only
    // the removal of rows needs it.
    const QList<std::optional<Platform::Error>> errors = co_await enabling;

    QStringList failed;
    for (qsizetype i = 0; i < users.size() && i < errors.size(); ++i) {
        if (const std::optional<Platform::Error>& error = errors.at(i)) {
            SENTIVA_DEBUG_LOG(QStringLiteral("enableUsersAllowEscape error %1").arg(error->description()));
            failed.append(users.at(i)->name());
        } else if (self) {
            self->removeUser(users.at(i));
        }
    }
    // Also the way out when nobody had a password entered: no jobs, no errors, true.
    if (failed.isEmpty())
        co_return true;

    OstremAlert alert;
    //% "Some Users Weren’t Added"
    alert.messageText = qtTrId("Some Users Weren’t Added");
    //% "The following users weren’t allowed to unlock this disk because an unknown error occurred: %@."
    alert.informativeText = fillPlaceholders(
        qtTrId("The following users weren’t allowed to unlock this disk because an unknown error occurred: %@."),
        {QLocale().createSeparatedList(failed)});
    //% "OK"
    alert.buttons = {qtTrId("OK")};
    if (allowEscape) {
        //% "Cancel"
        alert.buttons.append(qtTrId("Cancel"));
    }
    const int button = co_await OstremAlertPresenter::shared().runModal(alert);
    // Buttons count from 0 in the order they were added, so OK is 0 and Cancel, when offered, is 1
    // and gives false.
    co_return button == 0;
}

QCoro::Task<bool> FDEMultiUserTableDatasource::enableUsersAllowEscape(bool allowEscape)
{
    // Hands on the other overload's task without being a coroutine itself; with no credentials,
    // each token goes through addSecureToken().
    return enableUsersAllowEscape(allowEscape, std::nullopt, std::nullopt);
}
