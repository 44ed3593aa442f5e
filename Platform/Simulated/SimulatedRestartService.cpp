/*
 * Turns each request into an entry in the action log, unless a test has armed a failure.
 */
#include "SimulatedRestartService.h"

namespace Simulated {

std::optional<Platform::Error> SimulatedRestartService::request(Action action)
{
    // Reading and clearing in one atomic step makes one armed failure fail one request, which
    // isn't recorded.
    if (m_failNextRequest.exchange(false))
        return Platform::Error{QString::fromLatin1(errorDomain), requestFailed,
                               QStringLiteral("The request could not be sent to the system.")};
    m_actions->record(action == Action::restart ? QStringLiteral("restart") : QStringLiteral("shut down"));
    return std::nullopt;
}

} // namespace Simulated
