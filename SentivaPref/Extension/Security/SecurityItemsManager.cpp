#include "SecurityItemsManager.h"

SecurityItemsManager& SecurityItemsManager::shared()
{
    static SecurityItemsManager* instance = new SecurityItemsManager;
    return *instance;
}

SecurityItemsManager::SecurityItemsManager()
    : m_ostremItem(new SecurityItem(SecurityItemType::ostrem, this))
    , m_inputAccessoriesItem(new SecurityItem(SecurityItemType::inputAccessories, this))
    , m_bastraModeItem(new SecurityItem(SecurityItemType::bastraMode, this))
    , m_ferroletItem(new SecurityItem(SecurityItemType::ferrolet, this))
{
}
