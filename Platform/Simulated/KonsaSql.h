#pragma once

// The consent database's table and statements, shared by the parts of SimulatedKonsaService.

#include <QString>

#include <sqlite3.h>

namespace Simulated::KonsaSql {

// The one table. A record is identified by service, subject and indirect object; a record
// without an indirect object stores '' and type -1 there.
inline const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS consents (
  service TEXT NOT NULL,
  subject TEXT NOT NULL,
  subject_type INTEGER NOT NULL,
  grant_value INTEGER NOT NULL,
  managed INTEGER NOT NULL DEFAULT 0,
  allow_standard_user INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  indirect_object TEXT NOT NULL DEFAULT '',
  indirect_object_type INTEGER NOT NULL DEFAULT -1,
  attributed_path TEXT,
  changed_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (service, subject, subject_type, indirect_object, indirect_object_type)
) WITHOUT ROWID;
)sql";

#define KONSA_COLUMNS                                                                                       \
    "service, subject, subject_type, grant_value, managed, allow_standard_user, version, indirect_object, " \
    "indirect_object_type, attributed_path"

enum Statement : int {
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

inline const char* const kStatements[StatementCount] = {
    "SELECT " KONSA_COLUMNS " FROM consents WHERE service IN (SELECT value FROM json_each(?1))",
    "SELECT " KONSA_COLUMNS " FROM consents WHERE service = ?1",
    // In the order of the subjects as the world sees them: ?1 is the machine's root and '/', ?2
    // the type of a path subject, which is kept relative to the root where it lies in it.
    "SELECT " KONSA_COLUMNS " FROM consents ORDER BY service, "
    "CASE WHEN subject_type = ?2 AND substr(subject, 1, 1) <> '/' THEN ?1 || subject ELSE subject END, indirect_object",
    "SELECT managed, allow_standard_user FROM consents WHERE service = ?1 AND subject = ?2 AND subject_type = ?3 "
    "AND indirect_object = ?4 AND indirect_object_type = ?5",
    // The two flags and the format version bound as NULL keep what is stored (a new record
    // starts without the flags, in format 1).
    "INSERT INTO consents (service, subject, subject_type, grant_value, managed, allow_standard_user, version, "
    "indirect_object, indirect_object_type, attributed_path, changed_at) "
    "VALUES (?1, ?2, ?3, ?4, coalesce(?5, 0), coalesce(?6, 0), coalesce(?11, 1), ?7, ?8, ?9, ?10) "
    "ON CONFLICT (service, subject, subject_type, indirect_object, indirect_object_type) DO UPDATE SET "
    "grant_value = excluded.grant_value, managed = coalesce(?5, managed), "
    "allow_standard_user = coalesce(?6, allow_standard_user), version = coalesce(?11, version), "
    "attributed_path = excluded.attributed_path, changed_at = excluded.changed_at",
    // A NULL indirect object takes the subject's records towards any (or none).
    "SELECT count(*), coalesce(sum(managed), 0) FROM consents WHERE service = ?1 AND subject = ?2 AND subject_type = ?3 "
    "AND (?4 IS NULL OR (indirect_object = ?4 AND indirect_object_type = ?5))",
    "DELETE FROM consents WHERE service = ?1 AND subject = ?2 AND subject_type = ?3 "
    "AND (?4 IS NULL OR (indirect_object = ?4 AND indirect_object_type = ?5))",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

inline void bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

inline QString columnText(sqlite3_stmt* s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// Runs a statement that returns no rows; true on success.
inline bool run(sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

#undef KONSA_COLUMNS

} // namespace Simulated::KonsaSql
