/*
 * Reports the console user's ID as that of the process, looked up afresh on each call.
 */
#include "SimulatedProcessInfo.h"

#include "ConsoleUser.h"

namespace Simulated {

std::optional<unsigned> SimulatedProcessInfo::realUserID() const
{
    const std::optional<Platform::UserRecord> user = consoleUser(*m_deviceFacts, *m_directory);
    if (!user)
        return std::nullopt;
    return user->userID;
}

} // namespace Simulated
