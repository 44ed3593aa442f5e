#pragma once

#include "SimulatedDirectoryService.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace Simulated::UserEntries {

// One user of the directory's users.plist, read from its dictionary. A value of the wrong kind
// reads as none and is logged as a value of `where`, the file it came from.

inline const QString kUsers = QStringLiteral("users");
inline const QString kName = QStringLiteral("name");
inline const QString kFullName = QStringLiteral("fullName");
inline const QString kUID = QStringLiteral("uid");
inline const QString kGroups = QStringLiteral("groups");
inline const QString kPasswordHash = QStringLiteral("passwordHash");
inline const QString kUUID = QStringLiteral("uuid");
inline const QString kHint = QStringLiteral("hint");
// Its members are the machine's administrators.
inline const QString kAdminGroup = QStringLiteral("admin");

// A stored UUID in its standard form, else empty: the directory hands out nothing else.
// The user's short name and id, when the entry holds them as their kinds (for matching: what is
// reported goes through recordOf).
QString nameOf(const QVariantMap& entry);
std::optional<uint> uidOf(const QVariantMap& entry);
// The user's id as the entry holds it: none when it holds none, one out of range, or (logged and
// kept) a value of another kind, for what is decided on it.
std::optional<uint> uidOf(const QVariantMap& entry, const QString& where);
QString uuidOf(const QVariantMap& entry);
Platform::UserRecord recordOf(const QVariantMap& entry, const QString& where);
// One of the user's flags ("secureToken", "hidden", …): false when missing or (logged and kept)
// of another kind.
bool flagOf(const QVariantMap& entry, const QString& key, const QString& where);
SimulatedDirectoryService::Account accountOf(const QVariantMap& entry, const QString& where);
// The entry whose short name, or else full name, is the text.
std::optional<QVariantMap> entryNamed(const QVariantList& users, const QString& shortOrFullName);

// Whether the password is the user's. A user without a password is matched by the empty password
// only.
bool passwordMatches(const QVariantMap& entry, QByteArrayView password);

} // namespace Simulated::UserEntries
