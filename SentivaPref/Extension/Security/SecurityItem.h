#pragma once

#include "SecurityItemType.h"

#include <QObject>

// The record of one security row: which entry it is, whether it is shown, its on/off state and
// the status text at its trailing side. Its identity is its type's raw value.
class SecurityItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(SecurityItemTypes::SecurityItemType type READ type CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString iconIdentifier READ iconIdentifier CONSTANT)
    Q_PROPERTY(QString iconUrl READ iconUrl CONSTANT)

public:
    // Shown, with that state and an empty status: the initial state sets no status text.
    SecurityItem(SecurityItemType type, bool state, QObject* parent = nullptr);

    SecurityItemType type() const { return m_type; }
    QString id() const { return rawValue(m_type); }

    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool state() const { return m_state; }
    // Every assignment sets the status text from the state, an unchanged state included.
    void setState(bool state);
    const QString& status() const { return m_status; }
    void setStatus(const QString& status);
    // "On" or "Off", after the state.
    void updateStatusText();

    // The row's title, also the title of its page.
    QString title() const;
    // The type identifier of the row's icon.
    QString iconIdentifier() const;
    // The URL QML draws the icon from: the pane's own icon or the system's.
    QString iconUrl() const;

signals:
    void visibleChanged();
    void stateChanged();
    void statusChanged();

private:
    const SecurityItemType m_type;
    bool m_visible = true;
    bool m_state;
    QString m_status;
};
