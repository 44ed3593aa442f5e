#include "SimulatedKonsaService.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "KonsaSql.h"
#include "MachineFile.h"
#include "SimulatedNotificationCenter.h"
#include "Platform/SafeText.h"
#include "Platform/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace Simulated {

using namespace KonsaSql;

SimulatedKonsaService::SimulatedKonsaService(Machine machine, std::shared_ptr<Platform::Workspace> workspace,
                                             std::shared_ptr<SimulatedNotificationCenter> systemCenter)
    : m_machine(std::move(machine)), m_workspace(std::move(workspace)), m_systemCenter(std::move(systemCenter))
{
}

SimulatedKonsaService::~SimulatedKonsaService()
{
    close();
}

void SimulatedKonsaService::close()
{
    QMutexLocker lock(&m_mutex);
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
    // The last connection to close takes the journal's side files away.
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

namespace {

// The name a new database is built under, beside its place.
const QString kAsideSuffix = QStringLiteral(".XXXXXX");

// Makes a new, empty consent database at the path, owner-only: built aside under a temporary
// name and moved into place whole, so that another process opening the machine at the same time
// finds either no file or a complete database. Another process's new database wins over ours.
bool createDatabase(const QString& file, QString* error)
{
    QTemporaryFile aside(file + kAsideSuffix);  // owner-only
    if (!aside.open()) {
        *error = QStringLiteral("cannot create %1: %2").arg(file, aside.errorString());
        return false;
    }
    aside.close();
    sqlite3* db = nullptr;
    char* message = nullptr;
    const bool built = sqlite3_open_v2(QFile::encodeName(aside.fileName()).constData(), &db, SQLITE_OPEN_READWRITE,
                                       nullptr) == SQLITE_OK
                       && sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, &message) == SQLITE_OK
                       && sqlite3_exec(db, kSchema, nullptr, nullptr, &message) == SQLITE_OK;
    if (!built)
        *error = QStringLiteral("cannot create %1: %2").arg(file, QString::fromUtf8(message ? message : sqlite3_errmsg(db)));
    sqlite3_free(message);
    sqlite3_close(db);
    // No other process knows the name aside: what a failed build left beside it goes with it.
    for (const char* side : {"-wal", "-shm"})
        QFile::remove(aside.fileName() + QLatin1String(side));
    if (built && !QFile::rename(aside.fileName(), file) && !QFileInfo::exists(file)) {
        *error = QStringLiteral("cannot create %1").arg(file);
        return false;
    }
    return built;
}

// Whether something is at the path (a link itself counts).
bool isThere(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// After an open that failed: removes the journal's side files (`<file>-wal`, `<file>-shm`) that
// were not there before it, unless another process holds the database open. SQLite's own rule:
// a connection holds a lock on the shared-memory file's "DMS" byte while it is open, and the one
// that can take it alone is the last. None of ours holds the database open (its side files would
// have been there), so that the lock taken and let go here drops no lock of this process.
void removeSideFilesOfAFailedOpen(const QString& file, bool walWasThere, bool shmWasThere)
{
    const QString wal = file + QStringLiteral("-wal");
    const QString shm = file + QStringLiteral("-shm");
    if (shmWasThere || !isThere(shm)) {
        if (!walWasThere && !shmWasThere && isThere(wal))
            QFile::remove(wal);  // no shared memory: no connection uses it
        return;
    }
    const int fd = ::open(QFile::encodeName(shm).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    constexpr off_t kDeadManSwitch = 128;  // the byte of the shared memory's "DMS" lock
    struct flock alone {};
    alone.l_type = F_WRLCK;
    alone.l_whence = SEEK_SET;
    alone.l_start = kDeadManSwitch;
    alone.l_len = 1;
    if (::fcntl(fd, F_SETLK, &alone) == 0) {
        if (!walWasThere)
            QFile::remove(wal);
        QFile::remove(shm);
    }
    ::close(fd);  // lets the lock go
}

// "disk I/O error" alone does not say that the disk is full or the file too large: the system's
// own word for the failed read or write is added.
QString withSystemReason(sqlite3* db, const QString& reason)
{
    const int code = sqlite3_system_errno(db);
    if (code == 0 || (sqlite3_extended_errcode(db) & 0xff) != SQLITE_IOERR)
        return reason;
    return QStringLiteral("%1 (%2)").arg(reason, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

QString SimulatedKonsaService::unusablePath(const QString& file)
{
    // SQLite opens no database whose journal's name (the path and up to 8 bytes more) would be
    // longer than its file system's longest path; a new one is built under a longer name.
    const qsizetype longest = QFile::encodeName(file + kAsideSuffix).size() + 8;
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs && longest > vfs->mxPathname)
        return QStringLiteral("the path of the consent database %1 is longer than the %2 bytes it may have")
            .arg(Platform::SafeText::escaped(file))
            .arg(vfs->mxPathname - 8 - QFile::encodeName(kAsideSuffix).size());
    return {};
}

bool SimulatedKonsaService::open()
{
    if (m_db)
        return true;
    // A database is made only where there is none. One that exists is read as it is: a damaged
    // or foreign file is reported, never given a table of ours or a journal mode.
    const QString file = m_machine.konsaDatabase();
    // SQLite would follow a link, and wait for ever on a named pipe.
    for (const QString& part : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        const QString reason = MachineFile::unusable(part);
        if (!reason.isEmpty()) {
            m_lastError = QStringLiteral("cannot read %1: %2").arg(part, reason);
            return false;
        }
    }
    if (!QFileInfo::exists(file) && !createDatabase(file, &m_lastError))
        return false;
    // A failed open leaves nothing behind.
    const bool walWasThere = isThere(file + QStringLiteral("-wal"));
    const bool shmWasThere = isThere(file + QStringLiteral("-shm"));
    sqlite3* db = nullptr;
    const auto fail = [&](const QString& reason) {
        m_lastError = QStringLiteral("cannot read %1: %2").arg(file, db ? withSystemReason(db, reason) : reason);
        sqlite3_close(db);
        removeSideFilesOfAFailedOpen(file, walWasThere, shmWasThere);
        return false;
    };
    // On a file system mounted read-only nothing can change the file, nor can its journal be
    // made: it is opened for reading as it stands, and every write fails saying the database is
    // read-only.
    struct statvfs volume;
    const bool readOnly = ::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &volume) == 0
                          && (volume.f_flag & ST_RDONLY);
    const QByteArray path = readOnly ? QUrl::fromLocalFile(file).toEncoded() + "?immutable=1" : QFile::encodeName(file);
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.constData(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    const auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        fail(QString::fromUtf8(message));
        sqlite3_free(message);
        return false;
    };
    // Preparing the statements reads the schema: a file that is not a consent database fails here.
    QList<sqlite3_stmt*> statements;
    for (const char* sql : kStatements) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
            for (sqlite3_stmt* prepared : std::as_const(statements))
                sqlite3_finalize(prepared);
            return fail(reason);
        }
        statements.append(s);
    }
    if (!readOnly && !exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) {
        for (sqlite3_stmt* prepared : std::as_const(statements))
            sqlite3_finalize(prepared);
        return false;
    }
    m_db = db;
    m_statements = statements;
    return true;
}

QString SimulatedKonsaService::databaseError() const
{
    return QStringLiteral("cannot change %1: %2").arg(m_machine.konsaDatabase(),
                                                      withSystemReason(m_db, QString::fromUtf8(sqlite3_errmsg(m_db))));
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
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("kKonsaService[A-Za-z0-9]+")));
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

namespace {

using MutableRecord = std::shared_ptr<Platform::KonsaAuthorizationRecord>;

// The texts of one query's rows: an app's identifier or path that many of its records name is
// held once, by all of them.
class SharedTexts {
public:
    explicit SharedTexts(const Machine& machine) : m_machine(machine) {}

    QString text(sqlite3_stmt* s, int column) { return find(s, column, m_texts, false); }
    // A path as the world sees it (the database keeps one inside the machine relative to it).
    QString path(sqlite3_stmt* s, int column) { return find(s, column, m_paths, true); }

private:
    QString find(sqlite3_stmt* s, int column, QHash<QByteArray, QString>& texts, bool resolved)
    {
        // Looked up in place; copied only the first time it is seen.
        const QByteArray utf8 = QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                                        sqlite3_column_bytes(s, column));
        auto found = texts.constFind(utf8);
        if (found == texts.cend()) {
            const QString text = QString::fromUtf8(utf8);
            found = texts.insert(QByteArray(utf8.constData(), utf8.size()), resolved ? m_machine.resolvedPath(text) : text);
        }
        return *found;
    }

    const Machine& m_machine;
    QHash<QByteArray, QString> m_texts;
    QHash<QByteArray, QString> m_paths;
};

// One row of a record SELECT (service, subject, subject type, value, managed, standard-user
// flag, version, indirect object, its type or -1, attributed path) as a platform record. The
// attributed path of a bundle subject is worked out by resolveAttributedPaths().
MutableRecord recordFromRow(sqlite3_stmt* s, const QString& service, SharedTexts& texts)
{
    auto record = std::make_shared<Platform::KonsaAuthorizationRecord>();
    record->service = service;
    const int subjectType = sqlite3_column_int(s, 2);
    record->subject = Platform::KonsaIdentity{
        subjectType == Platform::kKonsaIdentityPath ? texts.path(s, 1) : texts.text(s, 1), subjectType};
    record->authorizationValue = record->authorizationRight = sqlite3_column_int(s, 3);
    record->nonModifiable = sqlite3_column_int(s, 4) != 0;
    record->allowStandardUserToSetSystemService = sqlite3_column_int(s, 5) != 0;
    record->version = sqlite3_column_int(s, 6);
    if (sqlite3_column_int(s, 8) >= 0)
        record->indirectObject = Platform::KonsaIdentity{texts.text(s, 7), sqlite3_column_int(s, 8)};
    record->hasSubjectAttributedEntity = sqlite3_column_type(s, 9) != SQLITE_NULL;
    if (record->hasSubjectAttributedEntity)
        record->subjectAttributedEntityPath = texts.path(s, 9);
    return record;
}

} // namespace

void SimulatedKonsaService::resolveAttributedPaths(std::span<const MutableRecord> records) const
{
    // A grant by bundle identifier belongs to the app wherever it is installed now, and to no
    // location while it is not installed (a grant may be written before its app arrives).
    QSet<QString> bundleIdentifiers;
    bundleIdentifiers.reserve(qsizetype(records.size()));
    for (const MutableRecord& record : records) {
        if (record->subject->type == Platform::kKonsaIdentityBundleIdentifier)
            bundleIdentifiers.insert(record->subject->identifier);
    }
    if (bundleIdentifiers.isEmpty())
        return;
    const QHash<QString, QString> installed =
        m_workspace ? m_workspace->applicationPaths(bundleIdentifiers) : QHash<QString, QString>();
    for (const MutableRecord& record : records) {
        if (record->subject->type != Platform::kKonsaIdentityBundleIdentifier)
            continue;
        record->hasSubjectAttributedEntity = true;
        const QString path = installed.value(record->subject->identifier);
        record->subjectAttributedEntityPath = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
}

bool SimulatedKonsaService::query(const QStringList& services, const RecordHandler& handler)
{
    if (takeConnectionFailure())
        return false;
    QList<MutableRecord> records;
    std::optional<QString> error;
    {
        QMutexLocker lock(&m_mutex);
        if (!open()) {
            error = m_lastError;
        } else if (m_failNextQuery) {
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
            SharedTexts texts(m_machine);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                // Looked up in place; copied only the first time a service is seen.
                const QByteArray service = QByteArray::fromRawData(
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
                auto name = serviceNames.find(service);
                if (name == serviceNames.end())
                    name = serviceNames.insert(QByteArray(service.constData(), service.size()), QString::fromUtf8(service));
                records.append(recordFromRow(s, *name, texts));
            }
            if (rc != SQLITE_DONE)
                error = QStringLiteral("cannot read %1: %2").arg(m_machine.konsaDatabase(), QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    waitIfHeld(services);
    // Resolved and handed over a slice at a time: the first records reach the caller (and what it
    // passes on to other threads) without waiting for every later one to be resolved.
    constexpr qsizetype kSlice = 1024;
    for (qsizetype start = 0; start < records.size(); start += kSlice) {
        const std::span<const MutableRecord> slice(records.constData() + start,
                                                   size_t(std::min(kSlice, records.size() - start)));
        resolveAttributedPaths(slice);
        for (const MutableRecord& record : slice)
            handler(record, std::nullopt);
    }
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

QList<Platform::KonsaRecordPtr> SimulatedKonsaService::allRecords(const std::optional<QString>& service, QString* error)
{
    QList<Platform::KonsaRecordPtr> records;
    if (service) {
        std::optional<QString> failure;
        if (!query(QStringList{*service}, [&](Platform::KonsaRecordPtr record, std::optional<QString> problem) {
                if (record)
                    records.append(record);
                if (problem)
                    failure = problem;
            }))
            failure = lastError();
        if (failure) {
            if (error)
                *error = *failure;
            return {};
        }
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return std::tie(a->subject->identifier, a->subject->type) < std::tie(b->subject->identifier, b->subject->type);
        });
        return records;
    }
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return QList<Platform::KonsaRecordPtr>();
    };
    QList<MutableRecord> all;
    {
        QMutexLocker lock(&m_mutex);
        if (!open())
            return fail(m_lastError);
        sqlite3_stmt* s = statement(SelectAll);
        bindText(s, 1, m_machine.root() + QLatin1Char('/'));
        sqlite3_bind_int(s, 2, Platform::kKonsaIdentityPath);
        SharedTexts texts(m_machine);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            all.append(recordFromRow(s, texts.text(s, 0), texts));
        const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("cannot read %1: %2").arg(m_machine.konsaDatabase(), reason));
    }
    resolveAttributedPaths(std::span<const MutableRecord>(all.constData(), size_t(all.size())));
    return {all.cbegin(), all.cend()};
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

void SimulatedKonsaService::holdNextRead(const QString& service)
{
    QMutexLocker lock(&m_holdMutex);
    m_holdService = service;
}

bool SimulatedKonsaService::readIsHeld() const
{
    QMutexLocker lock(&m_holdMutex);
    return m_readHeld;
}

void SimulatedKonsaService::releaseHeldRead()
{
    QMutexLocker lock(&m_holdMutex);
    m_holdService.reset();
    m_readHeld = false;
    m_holdReleased.wakeAll();
}

void SimulatedKonsaService::waitIfHeld(const QStringList& services)
{
    QMutexLocker lock(&m_holdMutex);
    if (!m_holdService || services.size() != 1 || services.first() != *m_holdService)
        return;
    m_holdService.reset();
    m_readHeld = true;
    while (m_readHeld)
        m_holdReleased.wait(&m_holdMutex);
}

} // namespace Simulated
