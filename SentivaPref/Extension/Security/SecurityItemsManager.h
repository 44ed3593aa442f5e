#pragma once

#include "SecurityItem.h"

#include <QObject>

// The rows of the security section, one shared set for the pane.
class SecurityItemsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(SecurityItem* ostremItem READ ostremItem CONSTANT)
    Q_PROPERTY(SecurityItem* inputAccessoriesItem READ inputAccessoriesItem CONSTANT)
    Q_PROPERTY(SecurityItem* bastraModeItem READ bastraModeItem CONSTANT)
    Q_PROPERTY(SecurityItem* ferroletItem READ ferroletItem CONSTANT)

public:
    static SecurityItemsManager& shared();

    SecurityItem* ostremItem() const { return m_ostremItem; }
    SecurityItem* inputAccessoriesItem() const { return m_inputAccessoriesItem; }
    SecurityItem* bastraModeItem() const { return m_bastraModeItem; }
    SecurityItem* ferroletItem() const { return m_ferroletItem; }

private:
    SecurityItemsManager();
    SecurityItem* m_ostremItem;
    SecurityItem* m_inputAccessoriesItem;
    SecurityItem* m_bastraModeItem;
    SecurityItem* m_ferroletItem;
};
