#pragma once

#include "Security/Sections/BastraMode/BastraMode.h"

#include <QObject>
#include <QPointer>

// The accessory-security model.
class TransportRestrictedMode : public QObject {
    Q_OBJECT

public:
    explicit TransportRestrictedMode(QObject* parent = nullptr) : QObject(parent) {}

    // The pane's hardened-mode model, held weakly.
    BastraMode* bastraMode() const { return m_bastraMode; }
    void setBastraMode(BastraMode* bastraMode) { m_bastraMode = bastraMode; }

private:
    QPointer<BastraMode> m_bastraMode;
};
