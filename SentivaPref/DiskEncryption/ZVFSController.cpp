#include "ZVFSController.h"

#include "Platform/Secret.h"

namespace {

QPointer<ZVFSController>& sharedInstance()
{
    static QPointer<ZVFSController> instance;
    return instance;
}

} // namespace

ZVFSController::~ZVFSController()
{
    wipeUnlockCredentials();
}

ZVFSController* ZVFSController::shared()
{
    return sharedInstance();
}

void ZVFSController::setShared(ZVFSController* controller)
{
    sharedInstance() = controller;
}

void ZVFSController::setUnlockCredentials(std::optional<UnlockCredentials> credentials)
{
    if (m_unlockCredentials) {
        Platform::wipe(m_unlockCredentials->name);
        Platform::wipe(m_unlockCredentials->password);
    }
    m_unlockCredentials = std::move(credentials);
}
