/*
 * Answers directory-node requests from the simulated directory. A successful authenticate() keeps
 * the account's record name and password, and later calls act on that pair: the secure-token call
 * hands both to the directory as the authorizer, while the recovery calls go through
 * checkTokenHolder(), which looks the account up again. Errors carry the node's domain, and an
 * empty optional means success, except in createPersonalRecoveryKey(), where it means failure. So
 * a caller authenticates first; of the other overrides, only recoveryTypeMask() works without it.
 */
#include "SimulatedLocalNode.h"

#include "SimulatedDirectoryService.h"
#include "SimulatedVolumeRecovery.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Secret.h"

#include <algorithm>

namespace Simulated {

SimulatedLocalNode::~SimulatedLocalNode()
{
    Platform::wipe(m_password);
}

Platform::Error SimulatedLocalNode::nodeError(int code, const QString& message)
{
    return {QString::fromLatin1(Platform::DirectoryNode::errorDomain), code, message};
}

std::optional<Platform::Error> SimulatedLocalNode::authenticate(const QString& recordName, const QString& password)
{
    // An unknown name gets a code of its own, different from the one for a wrong password.
    const auto account = m_directory.account(recordName);
    if (!account)
        return nodeError(recordNotFound, QStringLiteral("no user is named %1").arg(recordName));
    QByteArray bytes = password.toUtf8();
    // An empty password fails here without the directory being asked. The check uses the name from
    // the account's record, not the text the caller passed.
    const bool verified = !bytes.isEmpty() && m_directory.verifyPassword(account->record.name, bytes);
    Platform::wipe(bytes);
    if (!verified)
        return nodeError(authenticationFailed, QStringLiteral("the name or password is wrong"));
    // Reached only once the password is verified, so a failed attempt leaves the earlier name and
    // password in force. The wipe must come before the assignment: afterwards the member no longer
    // refers to the old text.
    Platform::wipe(m_password);
    m_name = account->record.name;
    m_password = password;
    return std::nullopt;
}

std::optional<Platform::Error> SimulatedLocalNode::customCall(const QString& function, const QVariantMap& payload)
{
    // Recovery removal branches off first because its payload has other keys, which the checks
    // below would refuse.
    if (function == kSecureTokenRemoveRecovery)
        return removeRecovery(payload);
    // "Enabled" is converted, so 1, true or the text "1" all pass, while 0 or a missing entry does
    // not. The name and password must really be strings. A bad payload gets the same error as an
    // unknown function, even on a node that is not authenticated.
    if (function != kSecureTokenSupport || payload.value(QStringLiteral("Enabled")).toLongLong() != 1
        || payload.value(QStringLiteral("Recordname")).typeId() != QMetaType::QString
        || payload.value(QStringLiteral("Password")).typeId() != QMetaType::QString)
        return nodeError(badFunction, QStringLiteral("the node has no such function"));
    if (m_name.isEmpty())
        return nodeError(notAuthorized, QStringLiteral("the node is not authenticated"));
    QByteArray password = payload.value(QStringLiteral("Password")).toString().toUtf8();
    QByteArray authorizer = m_password.toUtf8();
    std::optional<Platform::Error> refused = m_directory.giveSecureToken(
        payload.value(QStringLiteral("Recordname")).toString(), password, m_name, authorizer);
    // Both UTF-8 copies are wiped before the result is looked at, so a refusal drops them too.
    Platform::wipe(password);
    Platform::wipe(authorizer);
    // The directory answers with administration library codes, which mean nothing in the node's
    // domain. Two of them have a counterpart here, the rest become notAuthorized, and the message
    // is kept.
    if (refused)
        return nodeError(refused->code == Platform::AdministrationLibrary::noSuchUser ? int(recordNotFound)
                     : refused->code == Platform::AdministrationLibrary::accountStoreUnavailable
                         ? int(functionFailed)
                         : int(notAuthorized),
                     refused->message);
    return std::nullopt;
}

int SimulatedLocalNode::recoveryTypeMask()
{
    return m_directory.isInstitutionalRecoveryAvailable() ? int(institutionalRecoveryAvailable) : 0;
}

std::optional<QString> SimulatedLocalNode::createPersonalRecoveryKey(Platform::Error* error)
{
    // The error pointer may be null; the empty result alone then tells of the failure.
    if (std::optional<Platform::Error> refused = checkTokenHolder()) {
        if (error)
            *error = *refused;
        return std::nullopt;
    }
    // The volume's personal recovery user, and its key, are this new one.
    QString key = SimulatedVolumeRecovery::newKeyText();
    QString reason;
    // The key goes to the caller only after the volume has taken it. A refused key opens nothing,
    // so its text is wiped here.
    if (!m_directory.volumeRecovery().setKey(Platform::RecoveryMechanism::personal, key, &reason)) {
        Platform::wipe(key);
        if (error)
            *error = nodeError(functionFailed, reason);
        return std::nullopt;
    }
    return key;
}

std::optional<Platform::Error> SimulatedLocalNode::setUpInstitutionalRecovery()
{
    if (std::optional<Platform::Error> refused = checkTokenHolder())
        return refused;
    // Checked after the token holder, so a node that is not authenticated hears notAuthorized
    // whether or not a key is installed.
    if (!m_directory.isInstitutionalRecoveryAvailable())
        return nodeError(functionFailed, QStringLiteral("no institutional recovery key is installed"));
    return addRecoveryUser(Platform::RecoveryUser::Kind::institutional);
}

std::optional<Platform::Error> SimulatedLocalNode::setUpCloudRecovery(const QString& identity)
{
    if (std::optional<Platform::Error> refused = checkTokenHolder())
        return refused;
    if (identity.isEmpty())
        return nodeError(badFunction, QStringLiteral("no identity was given"));
    QString reason;
    if (!m_directory.volumeRecovery().addRecoveryUser(Platform::RecoveryUser::Kind::cloud, identity, &reason))
        return nodeError(functionFailed, reason);
    return std::nullopt;
}

std::optional<Platform::Error> SimulatedLocalNode::checkTokenHolder() const
{
    if (m_name.isEmpty())
        return nodeError(notAuthorized, QStringLiteral("the node is not authenticated"));
    // The account is read anew at each call, so one that was deleted or lost its token after
    // authenticate() is refused.
    const auto account = m_directory.account(m_name);
    if (!account || !account->facts.secureToken)
        return nodeError(notAuthorized, QStringLiteral("%1 cannot unlock the disk").arg(m_name));
    return std::nullopt;
}

std::optional<Platform::Error> SimulatedLocalNode::addRecoveryUser(Platform::RecoveryUser::Kind kind)
{
    QString reason;
    if (!m_directory.addRecoveryUser(kind, &reason))
        return nodeError(functionFailed, reason);
    return std::nullopt;
}

std::optional<Platform::Error> SimulatedLocalNode::removeRecovery(const QVariantMap& payload)
{
    const QString uuid = payload.value(QStringLiteral("UUID")).toString();
    const QVariant external = payload.value(QStringLiteral("External UUID"));
    // Both identifiers must agree. A recovery user without an external UUID matches only when the
    // payload has no such entry either, so a stray one makes the payload name nobody.
    const auto user = std::find_if(Platform::kRecoveryUsers.begin(), Platform::kRecoveryUsers.end(),
                                   [&](const Platform::RecoveryUser& candidate) {
                                       return uuid == QLatin1String(candidate.uuid)
                                           && (candidate.externalUUID
                                                   ? external.toString() == QLatin1String(candidate.externalUUID)
                                                   : !external.isValid());
                                   });
    if (user == Platform::kRecoveryUsers.end())
        return nodeError(badFunction, QStringLiteral("the payload names no recovery user"));
    if (std::optional<Platform::Error> refused = checkTokenHolder())
        return refused;
    // Asked only after the payload and the authority have passed, so a call refused for either
    // reason does not use up the planned failure.
    if (m_directory.takeFailNextRecoveryRemoval(user->kind))
        return nodeError(functionFailed, QStringLiteral("the recovery user could not be removed"));
    QString reason;
    if (!m_directory.removeRecoveryUser(user->kind, &reason))
        return nodeError(functionFailed, reason);
    return std::nullopt;
}

} // namespace Simulated
