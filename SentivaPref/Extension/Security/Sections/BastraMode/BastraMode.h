#pragma once

#include <QObject>

// The hardened-mode model, made once by the pane model.
class BastraMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled CONSTANT)

public:
    // Reads the mode from the platform's hardened-mode manager.
    explicit BastraMode(QObject* parent = nullptr);

    // Whether the mode is on, as it was when the model was made: never read again.
    bool enabled() const { return m_enabled; }

private:
    const bool m_enabled;
};
