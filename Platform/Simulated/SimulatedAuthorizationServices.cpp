#include "SimulatedAuthorizationServices.h"

#include "SimulatedAuthorization.h"
#include "SimulatedAuthorizationDatabase.h"

namespace Simulated {

std::shared_ptr<Platform::Authorization> SimulatedAuthorizationServices::createAuthorization()
{
    return std::make_shared<SimulatedAuthorization>();
}

std::optional<Platform::Error> SimulatedAuthorizationServices::copyRights(Platform::Authorization& authorization,
                                                                          const QStringList& rights,
                                                                          const QByteArray& userName,
                                                                          const QByteArray& password, int /*flags*/)
{
    // Granting needs the concrete class that createAuthorization returns; any other implementation
    // gets an internal error.
    auto* ours = dynamic_cast<SimulatedAuthorization*>(&authorization);
    if (!ours)
        return Platform::Error{QString::fromLatin1(errorDomain), internal,
                               QStringLiteral("The authorization was not made by these services.")};
    const QString name = QString::fromUtf8(userName);
    const std::optional<Platform::UserRecord> user = m_directory->user(name);
    // The order matters: the record is read only if the user was found. All three refusals share
    // one error, so the caller cannot tell which check failed.
    if (!user || !user->isAdministrator || !m_directory->verifyPassword(name, password))
        return Platform::Error{QString::fromLatin1(errorDomain), denied,
                               QStringLiteral("The user name or password is wrong, or the user may not hold these rights.")};
    ours->grant(name, rights);
    return std::nullopt;
}

std::optional<QVariantMap> SimulatedAuthorizationServices::rightDefinition(const QString& right) const
{
    return m_database ? m_database->rightDefinition(right) : std::nullopt;
}

} // namespace Simulated
