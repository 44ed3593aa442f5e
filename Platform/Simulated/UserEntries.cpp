#include "UserEntries.h"

#include "PasswordHashes.h"
#include "StoredValue.h"

#include <QRegularExpression>

namespace Simulated::UserEntries {

namespace {

// What one user's value is called in a message: "groups of morgan".
QString userKey(const QVariantMap& entry, const QString& key)
{
    return QStringLiteral("%1 of %2").arg(key, entry.value(kName).toString());
}

// A user's groups, read as a list of texts: any other value (logged) is no group at all.
QStringList groupsOf(const QVariantMap& entry, const QString& where)
{
    const QVariant groups = entry.value(kGroups);
    if (!groups.isValid())
        return {};
    QStringList found;
    if (groups.typeId() == QMetaType::QVariantList) {
        for (const QVariant& group : groups.toList()) {
            if (group.typeId() != QMetaType::QString) {
                found.clear();
                break;
            }
            found.append(group.toString());
        }
        if (found.size() == groups.toList().size())
            return found;
    }
    StoredValue::reportWrongKind(where, userKey(entry, kGroups), QStringLiteral("a list of texts"));
    return {};
}

// A user's flag, read as a Boolean: false when missing or (logged) of another kind.
bool flagOf(const QVariantMap& entry, const QString& key, const QString& where)
{
    return StoredValue::boolean(entry.value(key), false, where, userKey(entry, key));
}

} // namespace

QString uuidOf(const QVariantMap& entry)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    const QVariant value = entry.value(kUUID);
    if (value.typeId() != QMetaType::QString || !form.match(value.toString()).hasMatch())
        return QString();
    return value.toString();
}

Platform::UserRecord recordOf(const QVariantMap& entry, const QString& where)
{
    return {entry.value(kName).toString(), entry.value(kFullName).toString(), entry.value(kUID).toUInt(),
            groupsOf(entry, where).contains(kAdminGroup), uuidOf(entry)};
}

SimulatedDirectoryService::Account accountOf(const QVariantMap& entry, const QString& where)
{
    SimulatedDirectoryService::Facts facts;
    facts.secureToken = flagOf(entry, SimulatedDirectoryService::kSecureTokenFlag, where);
    facts.emptyPassword = entry.value(kPasswordHash).toString().isEmpty();
    facts.hidden = flagOf(entry, SimulatedDirectoryService::kHiddenFlag, where);
    facts.networkCached = flagOf(entry, SimulatedDirectoryService::kNetworkCachedFlag, where);
    facts.managed = flagOf(entry, SimulatedDirectoryService::kManagedFlag, where);
    facts.hint = entry.value(kHint).toString();
    return {recordOf(entry, where), facts};
}

std::optional<QVariantMap> entryNamed(const QVariantList& users, const QString& shortOrFullName)
{
    for (const QVariant& entry : users) {
        if (entry.toMap().value(kName).toString() == shortOrFullName)
            return entry.toMap();
    }
    for (const QVariant& entry : users) {
        if (entry.toMap().value(kFullName).toString() == shortOrFullName)
            return entry.toMap();
    }
    return std::nullopt;
}

// The empty password never matches a stored hash (none is ever made of it), so it is answered
// without the hash's deliberately slow check: the disk-encryption users table asks it of every user.
bool passwordMatches(const QVariantMap& entry, QByteArrayView password)
{
    const QByteArray hash = entry.value(kPasswordHash).toString().toLatin1();
    if (hash.isEmpty() || password.isEmpty())
        return hash.isEmpty() && password.isEmpty();
    return PasswordHashes::matches(hash, password);
}

} // namespace Simulated::UserEntries
