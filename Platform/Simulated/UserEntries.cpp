#include "UserEntries.h"

#include "PasswordHashes.h"
#include "StoredValue.h"

#include <QRegularExpression>

#include <limits>

namespace Simulated::UserEntries {

namespace {

// A text the entry holds under the key, or an empty text when it holds none or another kind
// (for matching; what is reported is read through StoredValue).
QString textOf(const QVariantMap& entry, const QString& key)
{
    const QVariant value = entry.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// What one user's value is called in a message: "groups of morgan".
QString userKey(const QVariantMap& entry, const QString& key)
{
    const QString name = textOf(entry, kName);
    return name.isEmpty() ? QStringLiteral("%1 of a user").arg(key) : QStringLiteral("%1 of %2").arg(key, name);
}

QString textOf(const QVariantMap& entry, const QString& key, const QString& where)
{
    return StoredValue::text(entry.value(key), QString(), where, userKey(entry, key));
}

// A user's groups, read as a list of texts: any other value (logged) is no group at all.
QStringList groupsOf(const QVariantMap& entry, const QString& where)
{
    return StoredValue::texts(entry.value(kGroups), where, userKey(entry, kGroups)).value_or(QStringList());
}

std::optional<uint> inRange(qint64 uid)
{
    return uid >= 0 && uid <= std::numeric_limits<uint>::max() ? std::optional(uint(uid)) : std::nullopt;
}

} // namespace

bool flagOf(const QVariantMap& entry, const QString& key, const QString& where)
{
    return StoredValue::boolean(entry.value(key), false, where, userKey(entry, key));
}

QString nameOf(const QVariantMap& entry)
{
    return textOf(entry, kName);
}

std::optional<uint> uidOf(const QVariantMap& entry)
{
    const QVariant value = entry.value(kUID);
    if (!StoredValue::isOfKind(value, StoredValue::Kind::Integer))
        return std::nullopt;
    return inRange(value.toLongLong());
}

std::optional<uint> uidOf(const QVariantMap& entry, const QString& where)
{
    const std::optional<qint64> uid = StoredValue::integer(entry.value(kUID), where, userKey(entry, kUID));
    return uid ? inRange(*uid) : std::nullopt;
}

QString uuidOf(const QVariantMap& entry)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    const QString text = textOf(entry, kUUID);
    return form.match(text).hasMatch() ? text : QString();
}

Platform::UserRecord recordOf(const QVariantMap& entry, const QString& where)
{
    textOf(entry, kUUID, where);  // a UUID of another kind is said; one of another form is none
    return {textOf(entry, kName, where), textOf(entry, kFullName, where), uidOf(entry, where).value_or(0u),
            groupsOf(entry, where).contains(kAdminGroup), uuidOf(entry)};
}

SimulatedDirectoryService::Account accountOf(const QVariantMap& entry, const QString& where)
{
    SimulatedDirectoryService::Facts facts;
    facts.secureToken = flagOf(entry, SimulatedDirectoryService::kSecureTokenFlag, where);
    facts.emptyPassword = textOf(entry, kPasswordHash, where).isEmpty();
    facts.hidden = flagOf(entry, SimulatedDirectoryService::kHiddenFlag, where);
    facts.networkCached = flagOf(entry, SimulatedDirectoryService::kNetworkCachedFlag, where);
    facts.managed = flagOf(entry, SimulatedDirectoryService::kManagedFlag, where);
    facts.hint = textOf(entry, kHint, where);
    return {recordOf(entry, where), facts};
}

std::optional<QVariantMap> entryNamed(const QVariantList& users, const QString& shortOrFullName)
{
    // The list is checked to hold dictionaries (the store's shape check).
    for (const QString& key : {kName, kFullName}) {
        for (const QVariant& entry : users) {
            if (textOf(entry.toMap(), key) == shortOrFullName)
                return entry.toMap();
        }
    }
    return std::nullopt;
}

// The empty password never matches a stored hash (none is ever made of it), so it is answered
// without the hash's deliberately slow check: the disk-encryption users table asks it of every user.
bool passwordMatches(const QVariantMap& entry, QByteArrayView password)
{
    const QByteArray hash = textOf(entry, kPasswordHash).toLatin1();
    if (hash.isEmpty() || password.isEmpty())
        return hash.isEmpty() && password.isEmpty();
    return PasswordHashes::matches(hash, password);
}

} // namespace Simulated::UserEntries
