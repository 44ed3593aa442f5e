#include "SimulatedDirectoryService.h"

#include "Platform/SafeText.h"

#include <QRegularExpression>
#include <QUuid>

#include <sodium.h>

namespace Simulated {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kName = QStringLiteral("name");
const QString kFullName = QStringLiteral("fullName");
const QString kUID = QStringLiteral("uid");
const QString kGroups = QStringLiteral("groups");
const QString kPasswordHash = QStringLiteral("passwordHash");
const QString kUUID = QStringLiteral("uuid");
const QString kAdminGroup = QStringLiteral("admin");
constexpr uint kFirstUserID = 3001;

// A stored UUID in its standard form, else empty: the directory hands out nothing else.
QString uuidOf(const QVariantMap& entry)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    const QVariant value = entry.value(kUUID);
    if (value.typeId() != QMetaType::QString || !form.match(value.toString()).hasMatch())
        return QString();
    return value.toString();
}

Platform::UserRecord recordOf(const QVariantMap& entry)
{
    return {entry.value(kName).toString(), entry.value(kFullName).toString(), entry.value(kUID).toUInt(),
            entry.value(kGroups).toStringList().contains(kAdminGroup), uuidOf(entry)};
}

std::optional<QByteArray> hashPassword(QByteArrayView password)
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    return QByteArray(hash);
}

// The hash of a password a user sets; none, with the reason, for an empty one.
std::optional<QByteArray> hashNewPassword(QByteArrayView password, QString* error)
{
    if (password.isEmpty()) {
        *error = QStringLiteral("a password cannot be empty");
        return std::nullopt;
    }
    std::optional<QByteArray> hash = hashPassword(password);
    if (!hash)
        *error = QStringLiteral("cannot hash the password");
    return hash;
}

} // namespace

SimulatedDirectoryService::SimulatedDirectoryService(const Machine& machine)
    : m_store(machine.usersFile(), StoreFile::Root::Dictionary, [](const QVariant& value) -> std::optional<QString> {
        const QVariantMap root = value.toMap();
        if (!root.contains(kUsers))
            return std::nullopt;
        return StoreFile::isListOfDictionaries(root.value(kUsers), u"the user list"_qs);
    })
{
    if (sodium_init() < 0)
        qFatal("libsodium cannot be initialised");
}

QVariantList SimulatedDirectoryService::readUsers() const
{
    return m_store.readOrEmpty().toMap().value(kUsers).toList();
}

bool SimulatedDirectoryService::updateUsers(const std::function<bool(QVariantList&, QString*)>& change, QString* error)
{
    QMutexLocker lock(&m_writeMutex);
    return m_store.update(
        [&](QVariant& value, QString* reason) {
            QVariantList users = value.toMap().value(kUsers).toList();
            if (!change(users, reason))
                return false;
            QVariantMap root = value.toMap();
            root.insert(kUsers, users);
            value = root;
            return true;
        },
        error);
}

QList<Platform::UserRecord> SimulatedDirectoryService::users() const
{
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : readUsers())
        out.append(recordOf(entry.toMap()));
    return out;
}

std::optional<QList<Platform::UserRecord>> SimulatedDirectoryService::listUsers(QString* error) const
{
    const std::optional<QVariant> value = m_store.read(error);
    if (!value)
        return std::nullopt;
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : value->toMap().value(kUsers).toList())
        out.append(recordOf(entry.toMap()));
    return out;
}

std::optional<Platform::UserRecord> SimulatedDirectoryService::user(uint userID, bool /*searchParentNodes*/) const
{
    for (const QVariant& entry : readUsers()) {
        if (entry.toMap().value(kUID).toUInt() == userID)
            return recordOf(entry.toMap());
    }
    return std::nullopt;
}

std::optional<Platform::UserRecord> SimulatedDirectoryService::user(const QString& name) const
{
    for (const QVariant& entry : readUsers()) {
        if (entry.toMap().value(kName).toString() == name)
            return recordOf(entry.toMap());
    }
    return std::nullopt;
}

bool SimulatedDirectoryService::verifyPassword(const QString& name, QByteArrayView password) const
{
    for (const QVariant& entry : readUsers()) {
        const QVariantMap user = entry.toMap();
        if (user.value(kName).toString() != name)
            continue;
        const QByteArray hash = user.value(kPasswordHash).toString().toLatin1();
        if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
            return false;
        return crypto_pwhash_str_verify(hash.constData(), password.data(),
                                        static_cast<unsigned long long>(password.size()))
            == 0;
    }
    return false;
}

bool SimulatedDirectoryService::isValidUserName(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z_][a-z0-9_.-]{0,31}")));
    return pattern.match(name).hasMatch();
}

bool SimulatedDirectoryService::addUser(const QString& name, const QString& fullName, QByteArrayView password,
                                        bool administrator, QString* error)
{
    const std::optional<QByteArray> hash = hashNewPassword(password, error);
    if (!hash)
        return false;
    return addUserWithHash(name, fullName, *hash, administrator, error);
}

bool SimulatedDirectoryService::addUserWithoutPassword(const QString& name, const QString& fullName,
                                                       bool administrator, QString* error)
{
    return addUserWithHash(name, fullName, QByteArray(), administrator, error);
}

QList<Platform::UserRecord> SimulatedDirectoryService::usersWithoutPassword() const
{
    QList<Platform::UserRecord> out;
    for (const QVariant& entry : readUsers()) {
        if (entry.toMap().value(kPasswordHash).toString().isEmpty())
            out.append(recordOf(entry.toMap()));
    }
    return out;
}

bool SimulatedDirectoryService::addUserWithHash(const QString& name, const QString& fullName, const QByteArray& hash,
                                                bool administrator, QString* error)
{
    if (!isValidUserName(name)) {
        *error = QStringLiteral("%1 is not a valid user name (lower-case letters, digits, '_', '.', '-')")
                     .arg(Platform::SafeText::quoted(name));
        return false;
    }
    if (!fullName.isEmpty() && !Platform::SafeText::isValidIdentifier(fullName, u"full name", error))
        return false;
    return updateUsers(
        [&](QVariantList& users, QString* reason) {
            uint nextID = kFirstUserID;
            for (const QVariant& entry : std::as_const(users)) {
                if (entry.toMap().value(kName).toString() == name) {
                    *reason = QStringLiteral("the user %1 already exists").arg(name);
                    return false;
                }
                nextID = std::max(nextID, entry.toMap().value(kUID).toUInt() + 1);
            }
            QStringList groups{QStringLiteral("members")};
            if (administrator)
                groups.append(kAdminGroup);
            users.append(QVariantMap{{kName, name},
                                     {kFullName, fullName.isEmpty() ? name : fullName},
                                     {kUID, qint64(nextID)},
                                     {kGroups, groups},
                                     {kPasswordHash, QString::fromLatin1(hash)},
                                     {kUUID, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}});
            return true;
        },
        error);
}

bool SimulatedDirectoryService::setPassword(const QString& name, QByteArrayView password, QString* error)
{
    const std::optional<QByteArray> hash = hashNewPassword(password, error);
    if (!hash)
        return false;
    return updateUsers(
        [&](QVariantList& users, QString* reason) {
            for (QVariant& entry : users) {
                QVariantMap user = entry.toMap();
                if (user.value(kName).toString() != name)
                    continue;
                user.insert(kPasswordHash, QString::fromLatin1(*hash));
                entry = user;
                return true;
            }
            *reason = QStringLiteral("no user named %1").arg(name);
            return false;
        },
        error);
}

} // namespace Simulated
