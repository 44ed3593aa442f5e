#include "SecurityItemsManager.h"

#include "Platform/Platform.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "SentivaModel.h"
#include "Support/FeatureFlags.h"

#include <QCoreApplication>

SecurityItemsManager& SecurityItemsManager::shared()
{
    static SecurityItemsManager* instance = new SecurityItemsManager(
        Ostrem::shared(), Platform::services().accessorySecurity, Sentiva::Model::shared().bastraMode());
    return *instance;
}

SecurityItemsManager::SecurityItemsManager(Ostrem& ostrem,
                                           std::shared_ptr<Platform::AccessorySecuritySettings> inputAccessories,
                                           BastraMode* bastraMode, QObject* parent)
    : QObject(parent), m_ostrem(&ostrem), m_inputAccessories(std::move(inputAccessories)), m_bastraMode(bastraMode)
{
    const bool isOn = m_ostrem->isOn();
    m_ostremItem = new SecurityItem(SecurityItemType::ostrem, isOn, this);
    m_inputAccessoriesItem = new SecurityItem(SecurityItemType::inputAccessories, true, this);
    m_bastraModeItem = new SecurityItem(SecurityItemType::bastraMode, m_bastraMode && m_bastraMode->enabled(), this);
    m_ferroletItem = new SecurityItem(SecurityItemType::ferrolet, true, this);
    m_items = {m_ostremItem, m_inputAccessoriesItem, m_bastraModeItem, m_ferroletItem};

    applyAccessories(m_inputAccessories->state());
    // Read once: the row does not follow later changes of the flag.
    m_ferroletItem->setVisible(FeatureFlag::isEnabled(FeatureFlags::ferrolet));

    // The manager is the subscription's context: it ends with the manager. The row says nothing
    // until the model has read the volume: its value before that is no answer.
    m_ostrem->observeIsOn(this, [this](bool on) {
        if (!m_ostrem->isSettingUpVolmar())
            m_ostremItem->setState(on);
    });
    connect(m_ostrem, &Ostrem::isSettingUpVolmarChanged, this, [this] {
        if (!m_ostrem->isSettingUpVolmar())
            m_ostremItem->setState(m_ostrem->isOn());
    });
    trackAccessories();
}

void SecurityItemsManager::applyAccessories(const Platform::AccessorySecuritySettings::State& state)
{
    m_inputAccessoriesItem->setVisible(state.available);
    m_inputAccessoriesItem->setStatus(state.status);
}

// Follows every change of the accessory settings: each change is announced once, on any thread,
// and only hops to the GUI thread, where the records are set and the next change is awaited.
void SecurityItemsManager::trackAccessories()
{
    QPointer<SecurityItemsManager> weak(this);
    applyAccessories(m_inputAccessories->trackState([weak] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    if (weak)
                        weak->trackAccessories();
                },
                Qt::QueuedConnection);
    }));
}
