// The consent database's writes: every change is one transaction, refused for a managed record,
// and announced after its commit.

#include "SimulatedKonsaService.h"

#include "StoredValue.h"

#include "Bundles.h"
#include "KonsaSql.h"
#include "SimulatedNotificationCenter.h"
#include "Platform/SafeText.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QThreadPool>

namespace Simulated {

using namespace KonsaSql;



// Finds the path to record beside a subject when the caller named none. A bundle identifier is
// looked up as the installed app's location at this moment; with no workspace that gives an empty
// text, which putLocked() binds as null. Every other kind of subject answers with its own
// identifier, so "/usr/bin/tool" is its own attributed path.
QString SimulatedKonsaService::attributedPathFor(const Platform::KonsaIdentity& subject) const
{
    switch (subject.type) {
    case Platform::kKonsaIdentityBundleIdentifier:
        return m_workspace ? m_workspace->applicationPath(subject.identifier) : QString();
    default:
        return subject.identifier;
    }
}

// The order matters: putLocked() keeps a new record under the first form, so the relative text has
// to come before the whole one. The list has at least one entry, which constFirst() there relies
// on.
QStringList SimulatedKonsaService::storedForms(const Platform::KonsaIdentity& subject) const
{
    if (subject.type != Platform::kKonsaIdentityPath)
        return {subject.identifier};
    const QString relative = m_machine.storedPath(subject.identifier);
    // A path that storedPath() leaves unchanged is listed once. Listed twice, its records would be
    // counted twice in remove().
    return relative == subject.identifier ? QStringList{relative} : QStringList{relative, subject.identifier};
}

// Looks under every form and does not stop at the first refusal, so that `keptAs` and `failed` are
// settled for all of them. `failed` is set here but not cleared: the caller starts it as false and
// may pass the same flag through several calls.
bool SimulatedKonsaService::refusesWritesLocked(const QString& service, const Platform::KonsaIdentity& subject,
                                                const QString& indirect, int indirectType, bool* failed,
                                                QString* keptAs)
{
    bool refuses = false;
    for (const QString& form : storedForms(subject)) {
        sqlite3_stmt* s = statement(ManagedOfRecord);
        bindText(s, 1, service);
        bindText(s, 2, form);
        sqlite3_bind_int(s, 3, subject.type);
        bindText(s, 4, indirect);
        sqlite3_bind_int(s, 5, indirectType);
        // A row means a record is kept under this form, SQLITE_DONE that there is none, which
        // refuses nothing. With the two columns read as managed and open to a standard user, 1 and
        // 0 refuse the write, while 1 and 1 or 0 and 0 let it through.
        const int rc = sqlite3_step(s);
        // A managed record that allows a standard user to change it takes the change.
        refuses = refuses || (rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0 && sqlite3_column_int(s, 1) == 0);
        // The first form with a record wins, so where both forms have one the relative text is
        // taken.
        if (rc == SQLITE_ROW && keptAs && keptAs->isEmpty())
            *keptAs = form;
        // The prepared statement is used again for the next form and by later calls. SQLite takes
        // no new bindings on a statement that was stepped and not reset.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            *failed = true;
    }
    return refuses;
}

// Names the same app the other way round, so that a managed record under its path also stops a
// write under its bundle identifier, and the reverse. With no workspace, no installed app or
// another kind of subject there is no alias, and putLocked() then checks the subject alone.
std::optional<Platform::KonsaIdentity> SimulatedKonsaService::aliasFor(const Platform::KonsaIdentity& subject) const
{
    if (!m_workspace)
        return std::nullopt;
    if (subject.type == Platform::kKonsaIdentityBundleIdentifier) {
        const QString path = m_workspace->applicationPath(subject.identifier);
        if (!path.isEmpty())
            return Platform::KonsaIdentity{path, Platform::kKonsaIdentityPath};
    } else if (subject.type == Platform::kKonsaIdentityPath) {
        // Where the bundle has no readable information, the empty map makes the lookup give an
        // invalid QVariant instead of reading an empty optional.
        const QVariant identifier =
            m_workspace->bundleInfo(subject.identifier).value_or(QVariantMap()).value(Platform::Bundle::kIdentifierKey);
        // An identifier of another kind names no app (it is not read as a text).
        const QString id = StoredValue::isOfKind(identifier, StoredValue::Kind::Text) ? identifier.toString() : QString();
        if (!id.isEmpty())
            return Platform::KonsaIdentity{id, Platform::kKonsaIdentityBundleIdentifier};
    }
    return std::nullopt;
}

// Writes one record inside the transaction putAll() has begun, with m_mutex held. It neither
// commits nor rolls back: any result but Done tells putAll() to undo the whole transaction.
SimulatedKonsaService::WriteResult SimulatedKonsaService::putLocked(const StoredRecord& record)
{
    const auto& subject = record.subject;
    // Checked before any statement is bound. A path must be absolute, types must not be negative,
    // and a version may be unset but not below 1, so a version of 0 is Invalid.
    if (!isValidServiceName(record.service) || subject.identifier.isEmpty() || subject.type < 0 ||
        !isValidValue(record.value) || (record.version && *record.version < 1) || (subject.type == Platform::kKonsaIdentityPath && !subject.identifier.startsWith(u'/')) ||
        (record.indirectObject && (record.indirectObject->identifier.isEmpty() || record.indirectObject->type < 0))) {
        m_lastError = QStringLiteral("invalid record for %1").arg(record.service);
        return WriteResult::Invalid;
    }
    const QString indirect = record.indirectObject ? record.indirectObject->identifier : QString();
    // A record without an indirect object is keyed by an empty text and type -1. A real indirect
    // object cannot take that key, since the check above refuses an empty identifier and a
    // negative type.
    const int indirectType = record.indirectObject ? record.indirectObject->type : -1;

    bool failed = false;
    // A record kept already stays under the text it is kept under; a new one takes the first form.
    QString keptAs;
    // Kept apart from the alias check, because only the subject's own lookup may fill `keptAs`:
    // the text an alias is kept under must not become this record's key. The alias is looked up
    // only when the subject itself does not refuse.
    const bool refusedHere = refusesWritesLocked(record.service, subject, indirect, indirectType, &failed, &keptAs);
    const bool refused = refusedHere
                         || (record.alias && refusesWritesLocked(record.service, *record.alias, indirect, indirectType, &failed));
    if (keptAs.isEmpty())
        keptAs = storedForms(subject).constFirst();
    // Comes before the refusal: after a failed read, the answer about managed records is
    // incomplete.
    if (failed) {
        m_lastError = databaseError();
        return WriteResult::Failed;
    }
    if (refused) {
        m_lastError = QStringLiteral("the record of %1 for %2 is managed and cannot be changed")
                          .arg(subject.identifier, record.service);
        return WriteResult::Managed;
    }

    sqlite3_stmt* s = statement(Upsert);
    bindText(s, 1, record.service);
    bindText(s, 2, keptAs);
    sqlite3_bind_int(s, 3, subject.type);
    sqlite3_bind_int(s, 4, record.value);
    const auto bindFlag = [s](int index, const std::optional<bool>& flag) {
        if (flag)
            sqlite3_bind_int(s, index, *flag ? 1 : 0);
        else
            sqlite3_bind_null(s, index);  // keeps the stored flag
    };
    bindFlag(5, record.managed);
    bindFlag(6, record.allowStandardUser);
    bindText(s, 7, indirect);
    sqlite3_bind_int(s, 8, indirectType);
    // The path may still be empty here, for example for a bundle identifier with no installed app.
    // Null is then bound, not an empty text.
    if (record.attributedPath.isEmpty())
        sqlite3_bind_null(s, 9);
    else
        bindText(s, 9, m_machine.storedPath(record.attributedPath));
    sqlite3_bind_int64(s, 10, QDateTime::currentSecsSinceEpoch());
    if (record.version)
        sqlite3_bind_int(s, 11, *record.version);
    else
        sqlite3_bind_null(s, 11);  // keeps the stored format
    if (!run(s)) {
        m_lastError = databaseError();
        return WriteResult::Failed;
    }
    return WriteResult::Done;
}

// Works in a fixed order: paths are resolved, identities checked, the database opened, the records
// put in one transaction, and the change announced after the lock is gone. If the third of three
// records is managed, the first two are rolled back with it and nothing is announced.
SimulatedKonsaService::WriteResult SimulatedKonsaService::putAll(const QList<StoredRecord>& records)
{
    if (takeConnectionFailure())
        return WriteResult::Failed;
    // The workspace is asked on a copy and before m_mutex is taken, so other threads' queries do
    // not wait for bundle lookups.
    QList<StoredRecord> resolved = records;
    for (StoredRecord& record : resolved) {
        if (record.attributedPath.isEmpty())
            record.attributedPath = attributedPathFor(record.subject);
        // A single record gets the alias check; in a larger batch only an alias the caller filled
        // in is checked.
        if (!record.alias && resolved.size() == 1)
            record.alias = aliasFor(record.subject);
    }
    WriteResult result = WriteResult::Done;
    {
        QMutexLocker lock(&m_mutex);
        // The flag is cleared as it is used, so exactly one write fails and the next goes through.
        if (m_failNextWrite) {
            m_failNextWrite = false;
            m_lastError = QStringLiteral("the consent database refused the write");
            return WriteResult::Failed;
        }
        // Every identity is checked before the transaction begins, so a bad one in the middle of
        // the list leaves nothing to roll back.
        for (const StoredRecord& record : std::as_const(resolved)) {
            if (!isValidIdentity(record.subject, u"subject")
                || (record.indirectObject && !isValidIdentity(*record.indirectObject, u"indirect object")))
                return WriteResult::Invalid;
        }
        if (refusesChangeLocked() || !open())
            return WriteResult::Failed;
        if (!run(statement(Begin))) {
            m_lastError = databaseError();
            return WriteResult::Failed;
        }
        for (const StoredRecord& record : std::as_const(resolved)) {
            result = putLocked(record);
            if (result != WriteResult::Done)
                break;
        }
        // The commit is tried only when every record was put. A result still Done inside this
        // branch therefore means that the commit itself failed.
        if (result != WriteResult::Done || !run(statement(Commit))) {
            if (result == WriteResult::Done) {
                // Read before the rollback, which is a statement of its own and would replace the
                // connection's last error.
                m_lastError = databaseError();
                result = WriteResult::Failed;
            }
            run(statement(Rollback));
            return result;
        }
    }
    // Must stay outside the locked block: postChanged() takes m_mutex itself when posting fails,
    // and QMutex is not recursive by default.
    return postChanged();
}

SimulatedKonsaService::WriteResult SimulatedKonsaService::put(const StoredRecord& record)
{
    return putAll({record});
}

// Counts first and deletes second, within one transaction, so that it can tell a missing record
// (NotFound) from a managed one (Managed) before anything is changed. Unlike put(), it does not
// look at the app's other identity.
SimulatedKonsaService::WriteResult SimulatedKonsaService::remove(const QString& service,
                                                                 const Platform::KonsaIdentity& subject,
                                                                 const std::optional<Platform::KonsaIdentity>& indirectObject)
{
    if (takeConnectionFailure())
        return WriteResult::Failed;
    {
        QMutexLocker lock(&m_mutex);
        if (m_failNextWrite) {
            m_failNextWrite = false;
            m_lastError = QStringLiteral("the consent database refused the write");
            return WriteResult::Failed;
        }
        if (!isValidIdentity(subject, u"subject") || (indirectObject && !isValidIdentity(*indirectObject, u"indirect object")))
            return WriteResult::Invalid;
        if (!isValidServiceName(service)) {
            m_lastError = QStringLiteral("invalid record for %1").arg(service);
            return WriteResult::Invalid;
        }
        if (refusesChangeLocked() || !open())
            return WriteResult::Failed;
        if (!run(statement(Begin))) {
            m_lastError = databaseError();
            return WriteResult::Failed;
        }
        // The subject's records (towards the indirect object, when one is given) under the text.
        const auto bindRecords = [&](sqlite3_stmt* statement, const QString& form) {
            bindText(statement, 1, service);
            bindText(statement, 2, form);
            sqlite3_bind_int(statement, 3, subject.type);
            if (indirectObject) {
                bindText(statement, 4, indirectObject->identifier);
                sqlite3_bind_int(statement, 5, indirectObject->type);
            } else {
                // Null means no restriction to one indirect object. It differs from the empty text
                // and -1 in putLocked(), which name the one record that has no indirect object.
                sqlite3_bind_null(statement, 4);
                sqlite3_bind_null(statement, 5);
            }
            return statement;
        };
        // A path's records under either of its texts (Machine::storedPath).
        const QStringList forms = storedForms(subject);
        // The totals run over all forms. A path with one record under its relative text and one
        // under its whole text gives a count of 2, and both are deleted below.
        bool read = true;
        int count = 0;
        int managed = 0;
        for (const QString& form : forms) {
            sqlite3_stmt* s = bindRecords(statement(SubjectRecords), form);
            // The query answers with a row of counts even where nothing matches, so a missing row
            // is taken as a failed read and not as zero records.
            const bool row = sqlite3_step(s) == SQLITE_ROW;
            read = read && row;
            count += row ? sqlite3_column_int(s, 0) : 0;
            managed += row ? sqlite3_column_int(s, 1) : 0;
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
        WriteResult result = WriteResult::Done;
        // The failed read is tested first because the counts are then incomplete. After that a
        // single managed record is enough to keep all of the subject's records.
        if (!read) {
            m_lastError = databaseError();
            result = WriteResult::Failed;
        } else if (count == 0) {
            m_lastError = QStringLiteral("no record of %1 for %2").arg(subject.identifier, service);
            result = WriteResult::NotFound;
        } else if (managed > 0) {
            m_lastError = QStringLiteral("the record of %1 for %2 is managed and cannot be changed")
                              .arg(subject.identifier, service);
            result = WriteResult::Managed;
        } else {
            for (const QString& form : forms) {
                // A form without records deletes nothing and still succeeds, so each form can be
                // run without asking which of them had the records.
                if (!run(bindRecords(statement(DeleteSubject), form))) {
                    m_lastError = databaseError();
                    result = WriteResult::Failed;
                    break;
                }
            }
        }
        // NotFound and Managed end here too: the transaction was begun for the count and has to be
        // closed in every case.
        if (result != WriteResult::Done || !run(statement(Commit))) {
            if (result == WriteResult::Done) {
                m_lastError = databaseError();  // the commit's own reason (a full disk)
                result = WriteResult::Failed;
            }
            run(statement(Rollback));
            return result;
        }
    }
    return postChanged();
}

bool SimulatedKonsaService::refusesChangeLocked()
{
    const std::optional<QString> refusal = StoredValue::changeRefusal();
    if (refusal)
        m_lastError = *refusal;
    return refusal.has_value();
}

// `what` is the identity's role ("subject", "indirect object") and goes to the check that words
// the reason. m_lastError changes only on a refusal.
bool SimulatedKonsaService::isValidIdentity(const Platform::KonsaIdentity& identity, QStringView what)
{
    QString reason;
    if (Platform::SafeText::isValidIdentifier(identity.identifier, what, &reason))
        return true;
    m_lastError = reason;
    return false;
}

// Called after the commit and without m_mutex. A failed post cannot undo the change, so it is
// reported as Unannounced and not as Failed. A service without a system center has nobody to tell
// and answers Done.
SimulatedKonsaService::WriteResult SimulatedKonsaService::postChanged()
{
    QString reason;
    if (!m_systemCenter || m_systemCenter->post(kAccessChangedNotification, {}, 0, &reason))
        return WriteResult::Done;
    QMutexLocker lock(&m_mutex);
    m_lastError = QStringLiteral("the change was stored, but %1 could not be posted: %2").arg(kAccessChangedNotification, reason);
    return WriteResult::Unannounced;
}

// Unannounced counts as stored because the transaction was committed; the bool methods below would
// otherwise report a change as failed that is in the database.
bool SimulatedKonsaService::isStored(WriteResult result)
{
    return result == WriteResult::Done || result == WriteResult::Unannounced;
}

// The writes set this text when they fail and leave it alone when they succeed, so it says
// something only after a result that is not Done.
QString SimulatedKonsaService::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

// ---- the interface's writes ----------------------------------------------------------------

bool SimulatedKonsaService::setForBundle(const QString& service, const QString& bundleIdentifier, bool granted)
{
    // Denying stores a record with the value for none, whereas resetForBundle() takes the record
    // away.
    return isStored(put(StoredRecord::make(service, {bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier},
                                  granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone)));
}

bool SimulatedKonsaService::setForPath(const QString& service, const QString& path, bool granted)
{
    return isStored(put(StoredRecord::make(service, {path, Platform::kKonsaIdentityPath},
                                  granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone)));
}

bool SimulatedKonsaService::resetForBundle(const QString& service, const QString& bundleIdentifier)
{
    // With no indirect object given, all of the subject's records for the service go. Where there
    // were none, the result is NotFound and this returns false.
    return isStored(remove(service, {bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier}));
}

bool SimulatedKonsaService::resetForPath(const QString& service, const QString& path)
{
    return isStored(remove(service, {path, Platform::kKonsaIdentityPath}));
}

bool SimulatedKonsaService::resetForIndirectObject(const QString& service, const Platform::KonsaIdentity& subject,
                                                   const Platform::KonsaIdentity& indirectObject)
{
    return isStored(remove(service, subject, indirectObject));
}

// Returns at once; the write and the reply both run on a pool thread. The reply gets nullopt on
// success and the reason otherwise.
void SimulatedKonsaService::setAuthorizationValue(const Platform::KonsaIdentity& subject, const QString& service,
                                                  int value, ReplyHandler reply)
{
    // Capturing plain `this` is enough because drainWrites() runs under a task that holds a shared
    // pointer to the service.
    enqueueWrite([this, subject, service, value, reply = std::move(reply)] {
        std::optional<QString> error;
        // Checked here so that the reason names the value; put() would refuse it too, but with a
        // message that names only the service.
        if (!isValidValue(value))
            error = QStringLiteral("invalid authorization value %1").arg(value);
        else if (!isStored(put(StoredRecord::make(service, subject, value))))
            error = lastError();
        if (reply)
            reply(error);
    });
}

// Starts a pool task only when none is draining. Three writes sent in quick succession are run by
// one task in the order they were sent, where three separate tasks could overtake each other. The
// service must be owned by a shared_ptr, or shared_from_this() throws.
void SimulatedKonsaService::enqueueWrite(std::function<void()> write)
{
    {
        QMutexLocker lock(&m_writeQueueMutex);
        m_pendingWrites.push_back(std::move(write));
        if (m_drainingWrites)
            return;
        m_drainingWrites = true;
    }
    QThreadPool::globalInstance()->start([self = shared_from_this()] { self->drainWrites(); });
}

void SimulatedKonsaService::drainWrites()
{
    for (;;) {
        std::function<void()> next;
        {
            QMutexLocker lock(&m_writeQueueMutex);
            if (m_pendingWrites.empty()) {
                // Cleared under the same lock that found the queue empty. Otherwise a write could
                // be added in between, see a task still marked as running, and stay in the queue
                // with nobody to run it.
                m_drainingWrites = false;
                return;
            }
            next = std::move(m_pendingWrites.front());
            m_pendingWrites.pop_front();
        }
        // Runs without the queue's lock, so a reply may send another write without blocking on
        // itself.
        next();
    }
}

// Gives an identity only when the identifier is not empty and the workspace finds bundle
// information at the path.
std::optional<Platform::KonsaIdentity> SimulatedKonsaService::designatedRequirementIdentity(
    const QString& appPath, const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty() || !m_workspace || !m_workspace->bundleInfo(appPath))
        return std::nullopt;
    return Platform::KonsaIdentity{bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier};
}

// The indirect object is part of the record's key, so this changes the subject's record towards
// that one object and leaves its others as they are.
bool SimulatedKonsaService::setForIndirectObject(const QString& service, const Platform::KonsaIdentity& subject,
                                                 const Platform::KonsaIdentity& indirectObject, bool granted)
{
    StoredRecord record = StoredRecord::make(service, subject,
                                             granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone);
    record.indirectObject = indirectObject;
    return isStored(put(record));
}

} // namespace Simulated
