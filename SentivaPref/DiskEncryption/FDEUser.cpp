/*
 * Builds the user entries of the unlock table from account records and keeps the password entered
 * for each. The factory finds out by a trial authentication whether a record has a password, and
 * marks the logged-in user as authorized when the credentials at hand are theirs. Password checks
 * end in ValidateUserCredentials(), which asks the platform's identity service. The record sits
 * behind a mutex because it can be replaced while other threads read it.
 */
#include "FDEUser.h"

#include "Platform/IdentityService.h"
#include "Platform/Platform.h"
#include "Platform/SafeText.h"
#include "Platform/Secret.h"

FDEUser::FDEUser(LocalUser user) : m_user(std::move(user)) {}

FDEUser::~FDEUser()
{
    Platform::wipe(m_clearTextPassword);
}

std::shared_ptr<FDEUser> FDEUser::fdeUserWithUser(const LocalUser& user, const QString& loggedInUUID,
                                                  const std::optional<QString>& unlockName,
                                                  const std::optional<QString>& unlockPassword)
{
    auto fdeUser = std::make_shared<FDEUser>(user);
    fdeUser->hasPassword = recordHasPassword(user);
    // The password is taken over only when the UUID and the short name both match and it is not
    // empty; otherwise the user starts unauthorized, with no password entered.
    if (!user.record.uuid.isEmpty() && user.record.uuid == loggedInUUID && unlockName
        && *unlockName == user.record.name && unlockPassword && !unlockPassword->isEmpty()) {
        fdeUser->authorizedForFDE = true;
        fdeUser->setClearTextPassword(*unlockPassword);
    }
    return fdeUser;
}

bool FDEUser::validateUserCredentials(const QString& uuid, const std::optional<QString>& password)
{
    return ValidateUserCredentials(uuid, password);
}

bool FDEUser::recordHasPassword(const LocalUser& user)
{
    // Without a UUID or an identity service the check answers false, so such a record counts as
    // having a password.
    return user.isNetworkCached || !ValidateUserCredentials(user.record.uuid, QString());
}

FDEUser::LocalUser FDEUser::user() const
{
    QMutexLocker lock(&m_userMutex);
    return m_user;
}

void FDEUser::replaceUserObjectWithUser(const LocalUser& user)
{
    QMutexLocker lock(&m_userMutex);
    m_user = user;
}

void FDEUser::setClearTextPassword(const QString& password)
{
    Platform::wipe(m_clearTextPassword);
    m_clearTextPassword = Platform::copySecret(password);
}

QString FDEUser::description() const
{
    const auto yesNo = [](bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); };
    // One copy serves the whole text, so the names and the token flag belong to the same record
    // even if it is replaced meanwhile.
    const LocalUser record = user();
    return QStringLiteral("%1; name: %2; secureTokenAuthorizationEnabled: %3; clear text password: %4")
        .arg(loggedName(record), Platform::SafeText::escaped(record.record.name), yesNo(record.hasSecureToken),
             yesNo(!m_clearTextPassword.isEmpty()));
}

// The user stands for themselves by their full name (their short name when they have none).
// Both come from the directory's store, and may hold anything: escaped, a name cannot forge a
// line of the log it goes to.
QString FDEUser::loggedName(const LocalUser& user)
{
    return Platform::SafeText::escaped(user.record.fullName.isEmpty() ? user.record.name : user.record.fullName);
}

bool ValidateUserCredentials(const QString& uuid, const std::optional<QString>& password)
{
    if (uuid.isEmpty())
        return false;
    const std::shared_ptr<Platform::IdentityService> authority = Platform::services().identity;
    if (!authority)
        return false;
    QByteArray bytes = password.value_or(QString()).toUtf8();
    const bool authenticated = authority->authenticate(uuid, bytes);
    // The UTF-8 copy is wiped before returning, which is why the result is kept in a local first.
    Platform::wipe(bytes);
    return authenticated;
}
