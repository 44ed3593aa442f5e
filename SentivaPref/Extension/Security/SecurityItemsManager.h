#pragma once

#include "Platform/AccessorySecuritySettings.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "SecurityItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class Ostrem;

// The four records of the security section, one shared set for the pane. It keeps them in step
// with their sources: the Ostrem row with the disk-encryption model, the Accessories row with the
// platform's accessory-security settings, the Bastra Mode row with the hardened-mode model (once)
// and the Ferrolet row with its feature flag (once). Only the GUI thread touches it.
class SecurityItemsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<SecurityItem*> items READ items CONSTANT)
    Q_PROPERTY(SecurityItem* ostremItem READ ostremItem CONSTANT)
    Q_PROPERTY(SecurityItem* inputAccessoriesItem READ inputAccessoriesItem CONSTANT)
    Q_PROPERTY(SecurityItem* bastraModeItem READ bastraModeItem CONSTANT)
    Q_PROPERTY(SecurityItem* ferroletItem READ ferroletItem CONSTANT)

public:
    // Made on first use over the shared disk-encryption model, the platform's accessory settings
    // and the pane model's hardened-mode model.
    static SecurityItemsManager& shared();
    SecurityItemsManager(Ostrem& ostrem, std::shared_ptr<Platform::AccessorySecuritySettings> inputAccessories,
                         BastraMode* bastraMode, QObject* parent = nullptr);

    Ostrem& ostrem() const { return *m_ostrem; }
    Platform::AccessorySecuritySettings& inputAccessories() const { return *m_inputAccessories; }
    BastraMode* bastraMode() const { return m_bastraMode; }

    // Always the four records, in the order of the section.
    const QList<SecurityItem*>& items() const { return m_items; }
    SecurityItem* ostremItem() const { return m_ostremItem; }
    SecurityItem* inputAccessoriesItem() const { return m_inputAccessoriesItem; }
    SecurityItem* bastraModeItem() const { return m_bastraModeItem; }
    SecurityItem* ferroletItem() const { return m_ferroletItem; }

private:
    void applyAccessories(const Platform::AccessorySecuritySettings::State& state);
    void trackAccessories();

    Ostrem* m_ostrem;
    std::shared_ptr<Platform::AccessorySecuritySettings> m_inputAccessories;
    QPointer<BastraMode> m_bastraMode;
    QList<SecurityItem*> m_items;
    SecurityItem* m_ostremItem = nullptr;
    SecurityItem* m_inputAccessoriesItem = nullptr;
    SecurityItem* m_bastraModeItem = nullptr;
    SecurityItem* m_ferroletItem = nullptr;
};
