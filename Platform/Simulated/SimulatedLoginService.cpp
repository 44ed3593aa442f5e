/*
 * Logs each restart request and reports no error; an empty user name is logged as "(current)".
 */
#include "SimulatedLoginService.h"

#include "SimulatedActionLog.h"

namespace Simulated {

std::optional<Platform::Error> SimulatedLoginService::restartForUser(const QString& userName)
{
    m_actions->record(QStringLiteral("restart login session for user %1")
                          .arg(userName.isEmpty() ? QStringLiteral("(current)") : userName));
    return std::nullopt;
}

} // namespace Simulated
