#pragma once

#include <QObject>

// The disk-encryption model, one for the pane.
class Ostrem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enableOstrem READ enableOstrem WRITE setEnableOstrem NOTIFY enableOstremChanged)

public:
    static Ostrem& shared();

    // A request to start turning encryption on; the section resets it once it acted on it.
    bool enableOstrem() const { return m_enableOstrem; }
    void setEnableOstrem(bool enable);

signals:
    void enableOstremChanged();

private:
    Ostrem() = default;
    bool m_enableOstrem = false;
};
