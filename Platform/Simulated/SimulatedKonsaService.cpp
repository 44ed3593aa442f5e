#include "SimulatedKonsaService.h"

#include "Bundles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>

#include <sqlite3.h>

namespace Simulated {

namespace {

// The one table. A record is identified by service, subject and indirect object; a record
// without an indirect object stores '' and type -1 there.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS access (
  service TEXT NOT NULL,
  subject TEXT NOT NULL,
  subject_type INTEGER NOT NULL,
  auth_value INTEGER NOT NULL,
  managed INTEGER NOT NULL DEFAULT 0,
  allow_standard_user INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  indirect_object TEXT NOT NULL DEFAULT '',
  indirect_object_type INTEGER NOT NULL DEFAULT -1,
  attributed_path TEXT,
  last_modified INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (service, subject, subject_type, indirect_object, indirect_object_type)
) WITHOUT ROWID;
)sql";

#define KONSA_COLUMNS                                                                                       \
    "service, subject, subject_type, auth_value, managed, allow_standard_user, version, indirect_object, " \
    "indirect_object_type, attributed_path"

enum Statement {
    SelectByServices,
    SelectByService,
    SelectAll,
    ManagedOfRecord,
    Upsert,
    SubjectRecords,
    DeleteSubject,
    Begin,
    Commit,
    Rollback,
    StatementCount
};

const char* const kStatements[StatementCount] = {
    "SELECT " KONSA_COLUMNS " FROM access WHERE service IN (SELECT value FROM json_each(?1))",
    "SELECT " KONSA_COLUMNS " FROM access WHERE service = ?1",
    "SELECT " KONSA_COLUMNS " FROM access ORDER BY service, subject, indirect_object",
    "SELECT managed FROM access WHERE service = ?1 AND subject = ?2 AND subject_type = ?3 "
    "AND indirect_object = ?4 AND indirect_object_type = ?5",
    "INSERT INTO access (service, subject, subject_type, auth_value, managed, allow_standard_user, version, "
    "indirect_object, indirect_object_type, attributed_path, last_modified) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8, ?9, ?10) "
    "ON CONFLICT (service, subject, subject_type, indirect_object, indirect_object_type) DO UPDATE SET "
    "auth_value = excluded.auth_value, managed = excluded.managed, "
    "allow_standard_user = excluded.allow_standard_user, version = version + 1, "
    "attributed_path = excluded.attributed_path, last_modified = excluded.last_modified",
    "SELECT count(*), coalesce(sum(managed), 0) FROM access WHERE service = ?1 AND subject = ?2 AND subject_type = ?3",
    "DELETE FROM access WHERE service = ?1 AND subject = ?2 AND subject_type = ?3",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

void bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// Runs a statement that returns no rows; true on success.
bool run(sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

} // namespace

SimulatedKonsaService::SimulatedKonsaService(Machine machine, std::shared_ptr<Platform::Workspace> workspace,
                                             std::shared_ptr<Platform::NotificationCenter> systemCenter)
    : m_machine(std::move(machine)), m_workspace(std::move(workspace)), m_systemCenter(std::move(systemCenter))
{
}

SimulatedKonsaService::~SimulatedKonsaService()
{
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    if (m_db)
        sqlite3_close(m_db);
}

bool SimulatedKonsaService::open()
{
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_machine.konsaDatabase());
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        m_lastError = QStringLiteral("cannot open the consent database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &message) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        m_lastError = QStringLiteral("cannot prepare the consent database: %1").arg(QString::fromUtf8(message));
        sqlite3_free(message);
        sqlite3_close(db);
        return false;
    }
    QList<sqlite3_stmt*> statements;
    for (const char* sql : kStatements) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            m_lastError = QStringLiteral("cannot prepare a statement: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            for (sqlite3_stmt* prepared : std::as_const(statements))
                sqlite3_finalize(prepared);
            sqlite3_close(db);
            return false;
        }
        statements.append(s);
    }
    m_db = db;
    m_statements = statements;
    return true;
}

sqlite3_stmt* SimulatedKonsaService::statement(int which)
{
    return m_statements.at(which);
}

bool SimulatedKonsaService::takeConnectionFailure()
{
    QMutexLocker lock(&m_mutex);
    if (!m_failNextConnection)
        return false;
    m_failNextConnection = false;
    m_lastError = QStringLiteral("no connection to the consent database");
    return true;
}

bool SimulatedKonsaService::isValidServiceName(const QString& service)
{
    static const QRegularExpression pattern(QStringLiteral("^kKonsaService[A-Za-z0-9]+$"));
    return pattern.match(service).hasMatch();
}

bool SimulatedKonsaService::isValidValue(int value)
{
    return value == Platform::kKonsaAuthorizationNone || value == Platform::kKonsaAuthorizationFull ||
           value == Platform::kKonsaAuthorizationLimited || value == Platform::kKonsaAuthorizationAddOnly;
}

bool SimulatedKonsaService::hasService(const QString& service) const
{
    return isValidServiceName(service);
}

// ---- reads ---------------------------------------------------------------------------------

bool SimulatedKonsaService::query(const QStringList& services, const RecordHandler& handler)
{
    if (takeConnectionFailure())
        return false;
    QList<Platform::KonsaRecordPtr> records;
    std::optional<QString> error;
    {
        QMutexLocker lock(&m_mutex);
        if (!open())
            return false;
        if (m_failNextQuery) {
            error = *m_failNextQuery;
            m_failNextQuery.reset();
        } else {
            sqlite3_stmt* s = nullptr;
            if (services.size() == 1) {
                s = statement(SelectByService);
                bindText(s, 1, services.first());
            } else {
                s = statement(SelectByServices);
                bindText(s, 1, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(services)).toJson(QJsonDocument::Compact)));
            }
            QHash<QByteArray, QString> serviceNames;  // one shared string per service
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                auto record = std::make_shared<Platform::KonsaAuthorizationRecord>();
                const QByteArray service(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
                auto name = serviceNames.find(service);
                if (name == serviceNames.end())
                    name = serviceNames.insert(service, QString::fromUtf8(service));
                record->service = *name;
                record->subject = Platform::KonsaIdentity{columnText(s, 1), sqlite3_column_int(s, 2)};
                record->authorizationValue = sqlite3_column_int(s, 3);
                record->authorizationRight = record->authorizationValue;
                record->nonModifiable = sqlite3_column_int(s, 4) != 0;
                record->allowStandardUserToSetSystemService = sqlite3_column_int(s, 5) != 0;
                record->version = sqlite3_column_int(s, 6);
                if (sqlite3_column_int(s, 8) >= 0)
                    record->indirectObject = Platform::KonsaIdentity{columnText(s, 7), sqlite3_column_int(s, 8)};
                if (sqlite3_column_type(s, 9) != SQLITE_NULL)
                    record->subjectAttributedEntityPath = columnText(s, 9);
                records.append(std::move(record));
            }
            if (rc != SQLITE_DONE)
                error = QStringLiteral("consent database query failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    for (const auto& record : std::as_const(records))
        handler(record, std::nullopt);
    if (error)
        handler(nullptr, error);
    return true;
}

bool SimulatedKonsaService::recordsByServices(const QStringList& services, const RecordHandler& handler)
{
    return query(services, handler);
}

bool SimulatedKonsaService::recordsByService(const QString& service, const RecordHandler& handler)
{
    return query(QStringList{service}, handler);
}

QList<Platform::KonsaRecordPtr> SimulatedKonsaService::allRecords(const std::optional<QString>& service)
{
    if (service) {
        QList<Platform::KonsaRecordPtr> records;
        query(QStringList{*service}, [&records](Platform::KonsaRecordPtr record, std::optional<QString>) {
            if (record)
                records.append(record);
        });
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return std::tie(a->subject->identifier, a->subject->type) < std::tie(b->subject->identifier, b->subject->type);
        });
        return records;
    }
    QList<Platform::KonsaRecordPtr> records;
    QMutexLocker lock(&m_mutex);
    if (!open())
        return records;
    sqlite3_stmt* s = statement(SelectAll);
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto record = std::make_shared<Platform::KonsaAuthorizationRecord>();
        record->service = columnText(s, 0);
        record->subject = Platform::KonsaIdentity{columnText(s, 1), sqlite3_column_int(s, 2)};
        record->authorizationValue = record->authorizationRight = sqlite3_column_int(s, 3);
        record->nonModifiable = sqlite3_column_int(s, 4) != 0;
        record->allowStandardUserToSetSystemService = sqlite3_column_int(s, 5) != 0;
        record->version = sqlite3_column_int(s, 6);
        if (sqlite3_column_int(s, 8) >= 0)
            record->indirectObject = Platform::KonsaIdentity{columnText(s, 7), sqlite3_column_int(s, 8)};
        if (sqlite3_column_type(s, 9) != SQLITE_NULL)
            record->subjectAttributedEntityPath = columnText(s, 9);
        records.append(std::move(record));
    }
    sqlite3_reset(s);
    return records;
}

// ---- writes --------------------------------------------------------------------------------

QString SimulatedKonsaService::attributedPathFor(const Platform::KonsaIdentity& subject) const
{
    switch (subject.type) {
    case Platform::kKonsaIdentityBundleIdentifier:
        return m_workspace ? m_workspace->applicationPath(subject.identifier) : QString();
    default:
        return subject.identifier;
    }
}

bool SimulatedKonsaService::isManagedLocked(const QString& service, const Platform::KonsaIdentity& subject,
                                            const QString& indirect, int indirectType, bool* failed)
{
    sqlite3_stmt* s = statement(ManagedOfRecord);
    bindText(s, 1, service);
    bindText(s, 2, subject.identifier);
    sqlite3_bind_int(s, 3, subject.type);
    bindText(s, 4, indirect);
    sqlite3_bind_int(s, 5, indirectType);
    const int rc = sqlite3_step(s);
    const bool managed = rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        *failed = true;
    return managed;
}

std::optional<Platform::KonsaIdentity> SimulatedKonsaService::aliasFor(const Platform::KonsaIdentity& subject) const
{
    if (!m_workspace)
        return std::nullopt;
    if (subject.type == Platform::kKonsaIdentityBundleIdentifier) {
        const QString path = m_workspace->applicationPath(subject.identifier);
        if (!path.isEmpty())
            return Platform::KonsaIdentity{path, Platform::kKonsaIdentityPath};
    } else if (subject.type == Platform::kKonsaIdentityPath) {
        const QString id = m_workspace->bundleInfo(subject.identifier).value_or(QVariantMap()).value(Bundles::kIdentifier).toString();
        if (!id.isEmpty())
            return Platform::KonsaIdentity{id, Platform::kKonsaIdentityBundleIdentifier};
    }
    return std::nullopt;
}

SimulatedKonsaService::WriteResult SimulatedKonsaService::putLocked(const StoredRecord& record)
{
    const auto& subject = record.subject;
    if (!isValidServiceName(record.service) || subject.identifier.isEmpty() || subject.type < 0 ||
        !isValidValue(record.value) || (subject.type == Platform::kKonsaIdentityPath && !subject.identifier.startsWith(u'/')) ||
        (record.indirectObject && (record.indirectObject->identifier.isEmpty() || record.indirectObject->type < 0))) {
        m_lastError = QStringLiteral("invalid record for %1").arg(record.service);
        return WriteResult::Invalid;
    }
    const QString indirect = record.indirectObject ? record.indirectObject->identifier : QString();
    const int indirectType = record.indirectObject ? record.indirectObject->type : -1;

    bool failed = false;
    const bool isManaged = isManagedLocked(record.service, subject, indirect, indirectType, &failed) ||
                           (record.alias && isManagedLocked(record.service, *record.alias, indirect, indirectType, &failed));
    if (failed) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return WriteResult::Failed;
    }
    if (isManaged) {
        m_lastError = QStringLiteral("the record of %1 for %2 is managed and cannot be changed")
                          .arg(subject.identifier, record.service);
        return WriteResult::Managed;
    }

    sqlite3_stmt* s = statement(Upsert);
    bindText(s, 1, record.service);
    bindText(s, 2, subject.identifier);
    sqlite3_bind_int(s, 3, subject.type);
    sqlite3_bind_int(s, 4, record.value);
    sqlite3_bind_int(s, 5, record.managed ? 1 : 0);
    sqlite3_bind_int(s, 6, record.allowStandardUser ? 1 : 0);
    bindText(s, 7, indirect);
    sqlite3_bind_int(s, 8, indirectType);
    if (record.attributedPath.isEmpty())
        sqlite3_bind_null(s, 9);
    else
        bindText(s, 9, record.attributedPath);
    sqlite3_bind_int64(s, 10, QDateTime::currentSecsSinceEpoch());
    if (!run(s)) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return WriteResult::Failed;
    }
    return WriteResult::Done;
}

SimulatedKonsaService::WriteResult SimulatedKonsaService::putAll(const QList<StoredRecord>& records)
{
    if (takeConnectionFailure())
        return WriteResult::Failed;
    QList<StoredRecord> resolved = records;
    for (StoredRecord& record : resolved) {
        if (record.attributedPath.isEmpty())
            record.attributedPath = attributedPathFor(record.subject);
        if (!record.alias && resolved.size() == 1)
            record.alias = aliasFor(record.subject);
    }
    WriteResult result = WriteResult::Done;
    {
        QMutexLocker lock(&m_mutex);
        if (m_failNextWrite) {
            m_failNextWrite = false;
            m_lastError = QStringLiteral("the consent database refused the write");
            return WriteResult::Failed;
        }
        if (!open())
            return WriteResult::Failed;
        if (!run(statement(Begin))) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            return WriteResult::Failed;
        }
        for (const StoredRecord& record : std::as_const(resolved)) {
            result = putLocked(record);
            if (result != WriteResult::Done)
                break;
        }
        if (result != WriteResult::Done || !run(statement(Commit))) {
            if (result == WriteResult::Done) {
                m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
                result = WriteResult::Failed;
            }
            run(statement(Rollback));
            return result;
        }
    }
    postChanged();
    return WriteResult::Done;
}

SimulatedKonsaService::WriteResult SimulatedKonsaService::put(const StoredRecord& record)
{
    return putAll({record});
}

SimulatedKonsaService::WriteResult SimulatedKonsaService::remove(const QString& service,
                                                                 const Platform::KonsaIdentity& subject)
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
        if (!isValidServiceName(service) || subject.identifier.isEmpty()) {
            m_lastError = QStringLiteral("invalid record for %1").arg(service);
            return WriteResult::Invalid;
        }
        if (!open())
            return WriteResult::Failed;
        if (!run(statement(Begin))) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            return WriteResult::Failed;
        }
        sqlite3_stmt* s = statement(SubjectRecords);
        bindText(s, 1, service);
        bindText(s, 2, subject.identifier);
        sqlite3_bind_int(s, 3, subject.type);
        const bool read = sqlite3_step(s) == SQLITE_ROW;
        const int count = read ? sqlite3_column_int(s, 0) : 0;
        const int managed = read ? sqlite3_column_int(s, 1) : 0;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        WriteResult result = WriteResult::Done;
        if (!read) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            result = WriteResult::Failed;
        } else if (count == 0) {
            m_lastError = QStringLiteral("no record of %1 for %2").arg(subject.identifier, service);
            result = WriteResult::NotFound;
        } else if (managed > 0) {
            m_lastError = QStringLiteral("the record of %1 for %2 is managed and cannot be changed")
                              .arg(subject.identifier, service);
            result = WriteResult::Managed;
        } else {
            sqlite3_stmt* d = statement(DeleteSubject);
            bindText(d, 1, service);
            bindText(d, 2, subject.identifier);
            sqlite3_bind_int(d, 3, subject.type);
            if (!run(d)) {
                m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
                result = WriteResult::Failed;
            }
        }
        if (result != WriteResult::Done || !run(statement(Commit))) {
            run(statement(Rollback));
            return result == WriteResult::Done ? WriteResult::Failed : result;
        }
    }
    postChanged();
    return WriteResult::Done;
}

void SimulatedKonsaService::postChanged()
{
    if (m_systemCenter)
        m_systemCenter->post(kAccessChangedNotification);
}

QString SimulatedKonsaService::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

// ---- the interface's writes ----------------------------------------------------------------

bool SimulatedKonsaService::setForBundle(const QString& service, const QString& bundleIdentifier, bool granted)
{
    return put(StoredRecord::make(service, {bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier},
                                  granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone)) == WriteResult::Done;
}

bool SimulatedKonsaService::setForPath(const QString& service, const QString& path, bool granted)
{
    return put(StoredRecord::make(service, {path, Platform::kKonsaIdentityPath},
                                  granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone)) == WriteResult::Done;
}

bool SimulatedKonsaService::resetForBundle(const QString& service, const QString& bundleIdentifier)
{
    return remove(service, {bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier}) == WriteResult::Done;
}

bool SimulatedKonsaService::resetForPath(const QString& service, const QString& path)
{
    return remove(service, {path, Platform::kKonsaIdentityPath}) == WriteResult::Done;
}

void SimulatedKonsaService::setAuthorizationValue(const Platform::KonsaIdentity& subject, const QString& service,
                                                  int value, ReplyHandler reply)
{
    QThreadPool::globalInstance()->start([self = shared_from_this(), subject, service, value, reply = std::move(reply)] {
        std::optional<QString> error;
        if (!isValidValue(value))
            error = QStringLiteral("invalid authorization value %1").arg(value);
        else if (self->put(StoredRecord::make(service, subject, value)) != WriteResult::Done)
            error = self->lastError();
        if (reply)
            reply(error);
    });
}

std::optional<Platform::KonsaIdentity> SimulatedKonsaService::designatedRequirementIdentity(
    const QString& appPath, const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty() || !m_workspace || !m_workspace->bundleInfo(appPath))
        return std::nullopt;
    return Platform::KonsaIdentity{bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier};
}

bool SimulatedKonsaService::setForIndirectObject(const QString& service, const Platform::KonsaIdentity& subject,
                                                 const Platform::KonsaIdentity& indirectObject, bool granted)
{
    StoredRecord record = StoredRecord::make(service, subject,
                                             granted ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone);
    record.indirectObject = indirectObject;
    return put(record) == WriteResult::Done;
}

// ---- test controls -------------------------------------------------------------------------

void SimulatedKonsaService::failNextConnection()
{
    QMutexLocker lock(&m_mutex);
    m_failNextConnection = true;
}

void SimulatedKonsaService::failNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_failNextWrite = true;
}

void SimulatedKonsaService::failNextQuery(const QString& error)
{
    QMutexLocker lock(&m_mutex);
    m_failNextQuery = error;
}

} // namespace Simulated
