/*
 * Hands the user's UUID and password to the directory and returns its verdict unchanged.
 */
#include "SimulatedIdentityService.h"

#include "SimulatedDirectoryService.h"

namespace Simulated {

bool SimulatedIdentityService::authenticate(const QString& uuid, QByteArrayView password) const
{
    return m_directory->verifyPasswordOfUUID(uuid, password);
}

} // namespace Simulated
