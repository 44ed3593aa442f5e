/*
 * Makes and wakes the disk-encryption engine unless a process-wide switch, a function-local static
 * that starts true, has been turned off.
 */
#include "SentivaPrefInterface.h"

#include "ZVFSController.h"

namespace {

bool& loadingEnabled()
{
    static bool enabled = true;
    return enabled;
}

} // namespace

namespace SentivaPrefInterface {

ZVFSController* load(QObject* owner)
{
    if (!loadingEnabled())
        return nullptr;
    auto* engine = new ZVFSController(owner);
    engine->awakeFromInterfaceFile();
    return engine;
}

void setLoadingEnabled(bool enabled)
{
    loadingEnabled() = enabled;
}

} // namespace SentivaPrefInterface
