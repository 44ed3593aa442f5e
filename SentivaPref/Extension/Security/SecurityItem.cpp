/*
 * Holds one row's visibility, state and status text, and derives its title and icon from its fixed
 * type. The setters signal only real changes, so assigning an equal value does not make bound QML
 * evaluate again. The status text follows the state through setState(), but setStatus() can
 * replace it with other text until the next setState() or updateStatusText().
 */
#include "SecurityItem.h"

#include "Support/PaneBundle.h"

#include <QUrl>

SecurityItem::SecurityItem(SecurityItemType type, bool state, QObject* parent)
    : QObject(parent), m_type(type), m_state(state)
{
}

void SecurityItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

// An item built with state true has an empty status; setState(true) then emits no stateChanged()
// but still sets "On". On a real change, stateChanged() is emitted before the status text is
// updated.
void SecurityItem::setState(bool state)
{
    if (m_state != state) {
        m_state = state;
        emit stateChanged();
    }
    updateStatusText();
}

void SecurityItem::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void SecurityItem::updateStatusText()
{
    if (m_state) {
        //: Item's toggle is on
        //% "On"
        setStatus(qtTrId("On"));
    } else {
        //: Item's toggle is off
        //% "Off"
        setStatus(qtTrId("Off"));
    }
}

QString SecurityItem::title() const
{
    switch (m_type) {
    case SecurityItemType::ostrem:
        //: Ostrem title name
        //% "Ostrem"
        return qtTrId("Ostrem");
    case SecurityItemType::inputAccessories:
        //: Accessories title name
        //% "Accessories"
        return qtTrId("Accessories");
    case SecurityItemType::bastraMode:
        //: Bastra Mode title name
        //% "Bastra Mode"
        return qtTrId("Bastra Mode");
    case SecurityItemType::ferrolet:
        //: Ferrolet title name
        //% "Ferrolet"
        return qtTrId("Ferrolet");
    }
    return {};
}

QString SecurityItem::iconIdentifier() const
{
    switch (m_type) {
    case SecurityItemType::ostrem: return kPaneBundleIdentifier + QStringLiteral(".Ostrem");
    case SecurityItemType::inputAccessories: return QStringLiteral("com.orvane.graphic-icon.usb-c-port");
    case SecurityItemType::bastraMode: return QStringLiteral("com.orvane.graphic-icon.privacy");
    case SecurityItemType::ferrolet: return QStringLiteral("com.orvane.graphic-icon.ferrolet");
    }
    return {};
}

QString SecurityItem::iconUrl() const
{
    const QString identifier = iconIdentifier();
    const QString ownPrefix = kPaneBundleIdentifier + QLatin1Char('.');
    if (identifier.startsWith(ownPrefix))
        return QStringLiteral("image://serviceicon/named/")
               + QString::fromUtf8(QUrl::toPercentEncoding(identifier.mid(ownPrefix.size())));
    return QStringLiteral("image://serviceicon/type/") + QString::fromUtf8(QUrl::toPercentEncoding(identifier));
}
