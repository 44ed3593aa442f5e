#pragma once

#include "SecurityItemType.h"

#include <QObject>

// The row model of one security row.
class SecurityItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(SecurityItemTypes::SecurityItemType type READ type CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString iconIdentifier READ iconIdentifier CONSTANT)
    Q_PROPERTY(QString iconUrl READ iconUrl CONSTANT)

public:
    explicit SecurityItem(SecurityItemType type, QObject* parent = nullptr) : QObject(parent), m_type(type) {}

    SecurityItemType type() const { return m_type; }
    // The row's title, also the title of its page.
    QString title() const;
    // The type identifier of the row's icon.
    QString iconIdentifier() const;
    // The URL QML draws the icon from: the pane's own icon or the system's.
    QString iconUrl() const;

private:
    const SecurityItemType m_type;
};
