#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/KonsaService.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {
class Workspace;
} // namespace Platform

namespace Simulated {

class SimulatedNotificationCenter;

// The consent database, kept in the machine's konsa.db (SQLite, WAL). A path subject and an
// attributed path inside the machine are kept relative to it (Machine::storedPath); a record a
// machine seeded before keeps under the whole path is found, changed and removed under it. Both
// are handed out whole. One connection, guarded by
// a mutex, serves every thread; record handlers run after the lock is released. Every committed
// change posts the access-changed notification on the system center. The database is created
// (owner-only) where there is none; an existing file that is not a consent database, or that
// cannot be read, is reported by every query and write and never changed.
class SENTIVA_SIMULATED_EXPORT SimulatedKonsaService final : public Platform::KonsaService,
                                    public std::enable_shared_from_this<SimulatedKonsaService> {
public:
    SimulatedKonsaService(Machine machine, std::shared_ptr<Platform::Workspace> workspace,
                          std::shared_ptr<SimulatedNotificationCenter> systemCenter);
    ~SimulatedKonsaService() override;
    SimulatedKonsaService(const SimulatedKonsaService&) = delete;
    SimulatedKonsaService& operator=(const SimulatedKonsaService&) = delete;

    bool recordsByServices(const QStringList& services, const RecordHandler& handler) override;
    bool recordsByService(const QString& service, const RecordHandler& handler) override;
    bool hasService(const QString& service) const override;

    bool setForBundle(const QString& service, const QString& bundleIdentifier, bool granted) override;
    bool setForPath(const QString& service, const QString& path, bool granted) override;
    bool resetForBundle(const QString& service, const QString& bundleIdentifier) override;
    bool resetForPath(const QString& service, const QString& path) override;
    void setAuthorizationValue(const Platform::KonsaIdentity& subject, const QString& service, int value,
                               ReplyHandler reply) override;
    std::optional<Platform::KonsaIdentity> designatedRequirementIdentity(const QString& appPath,
                                                                         const QString& bundleIdentifier) override;
    bool setForIndirectObject(const QString& service, const Platform::KonsaIdentity& subject,
                              const Platform::KonsaIdentity& indirectObject, bool granted) override;
    bool resetForIndirectObject(const QString& service, const Platform::KonsaIdentity& subject,
                                const Platform::KonsaIdentity& indirectObject) override;

    // ---- what the machine's own tools do ------------------------------------------------
    // A record as stored. An empty attributedPath means "work it out from the subject". A flag
    // left unset keeps the stored record's (a new record starts without it): a write sets only
    // what it names.
    struct StoredRecord {
        QString service;
        Platform::KonsaIdentity subject;
        int value = Platform::kKonsaAuthorizationNone;
        std::optional<bool> managed;
        std::optional<bool> allowStandardUser;
        std::optional<Platform::KonsaIdentity> indirectObject;
        // The record's format; unset keeps the stored one (a new record is of format 1).
        std::optional<int> version;
        QString attributedPath;
        // The same app under its other identity (its path for a bundle identifier and the
        // other way round); a managed record there refuses the write too. Worked out on write.
        std::optional<Platform::KonsaIdentity> alias;

        static StoredRecord make(const QString& service, const Platform::KonsaIdentity& subject, int value,
                                 std::optional<bool> managed = std::nullopt)
        {
            StoredRecord record;
            record.service = service;
            record.subject = subject;
            record.value = value;
            record.managed = managed;
            return record;
        }
    };
    // Unannounced: stored, but the change notification could not be posted.
    enum class WriteResult { Done, Managed, NotFound, Invalid, Failed, Unannounced };
    static bool isStored(WriteResult result);
    // Inserts or replaces one record. A managed record is refused unless it allows a standard
    // user to change it.
    WriteResult put(const StoredRecord& record);
    // Inserts or replaces many records in one transaction; one notification. All or nothing.
    // (A bulk write checks only the identities it is given for managed records.)
    WriteResult putAll(const QList<StoredRecord>& records);
    // Removes every record of the subject for the service, or only the one towards the indirect
    // object when one is given (refused when one of them is managed).
    WriteResult remove(const QString& service, const Platform::KonsaIdentity& subject,
                       const std::optional<Platform::KonsaIdentity>& indirectObject = std::nullopt);
    // Every record, or those of one service, ordered by service and subject. None, with the
    // reason in *error, when the database cannot be read.
    QList<Platform::KonsaRecordPtr> allRecords(const std::optional<QString>& service = std::nullopt,
                                               QString* error = nullptr);
    // The reason of the last refused or failed write (for the tools' one-line messages).
    QString lastError() const;
    // Closes the connection (the next call opens it again): the last connection to the database
    // takes its journal's side files away. The platform closes it as it goes.
    void close();

    // Why a consent database cannot be kept at that path (longer than the database takes), or
    // an empty text.
    static QString unusablePath(const QString& file);

    static bool isValidServiceName(const QString& service);
    static bool isValidValue(int value);

    // ---- test controls ------------------------------------------------------------------
    void failNextConnection();
    void failNextWrite();
    // The next query reports this error instead of its records.
    void failNextQuery(const QString& error);
    // The next query of that one service reads its records, then waits until the held read is
    // released before it answers: a read made after it answers first.
    void holdNextRead(const QString& service);
    // Whether a held read has read and waits.
    bool readIsHeld() const;
    // Lets the held read answer; a read not yet made is no longer held.
    void releaseHeldRead();

private:
    bool takeConnectionFailure();
    // Waits when this query is the one held (after it read, before it answers).
    void waitIfHeld(const QStringList& services);
    bool open();  // with m_mutex held
    sqlite3_stmt* statement(int which);
    QString databaseError() const;  // the last database error, naming the file; with m_mutex held
    WriteResult putLocked(const StoredRecord& record);
    WriteResult finishWrite(WriteResult result);
    bool query(const QStringList& services, const RecordHandler& handler);
    QString attributedPathFor(const Platform::KonsaIdentity& subject) const;
    std::optional<Platform::KonsaIdentity> aliasFor(const Platform::KonsaIdentity& subject) const;
    // The texts a subject may be kept under: a path inside the machine relative to it (as it is
    // written now), then whole (as machines seeded before kept it); any other as it is.
    QStringList storedForms(const Platform::KonsaIdentity& subject) const;
    // Whether the record is managed and allows no standard user to change it (m_mutex held);
    // `keptAs`, when given and empty, takes the text the record is kept under, if there is one.
    bool refusesWritesLocked(const QString& service, const Platform::KonsaIdentity& subject, const QString& indirect,
                             int indirectType, bool* failed, QString* keptAs = nullptr);
    // Gives each record of a bundle subject the installed app's location as it is now.
    void resolveAttributedPaths(std::span<const std::shared_ptr<Platform::KonsaAuthorizationRecord>> records) const;
    WriteResult postChanged();
    // Runs the connection's write requests one after another on the shared pool, in the order
    // they were sent.
    void enqueueWrite(std::function<void()> write);
    void drainWrites();
    bool isValidIdentity(const Platform::KonsaIdentity& identity, QStringView what);  // with m_mutex held
    // Whether the change was decided on a value of another kind (StoredValue::changeRefusal),
    // which is then the last error; with m_mutex held.
    bool refusesChangeLocked();

    Machine m_machine;
    std::shared_ptr<Platform::Workspace> m_workspace;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;

    mutable QMutex m_mutex;
    sqlite3* m_db = nullptr;
    QList<sqlite3_stmt*> m_statements;
    QString m_lastError;
    bool m_failNextConnection = false;
    bool m_failNextWrite = false;
    std::optional<QString> m_failNextQuery;

    mutable QMutex m_holdMutex;
    QWaitCondition m_holdReleased;
    std::optional<QString> m_holdService;  // the service whose next read is held
    bool m_readHeld = false;                // a held read waits

    QMutex m_writeQueueMutex;
    std::deque<std::function<void()>> m_pendingWrites;
    bool m_drainingWrites = false;  // a pool task runs the pending writes
};

} // namespace Simulated
