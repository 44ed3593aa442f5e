/*
 * Wipes both texts of a credentials copy in place.
 */
#include "DiskEncryptionService.h"

#include "Secret.h"

namespace Platform {

void DiskEncryptionCredentials::wipe()
{
    // Unqualified, wipe would find this member instead.
    Platform::wipe(shortName);
    Platform::wipe(password);
}

} // namespace Platform
