#include "SecurityItem.h"

#include "Support/PaneBundle.h"

#include <QUrl>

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
