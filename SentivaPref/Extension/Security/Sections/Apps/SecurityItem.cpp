/*
 * Maps the item's type to its translated title and to the identifier of its icon, through two
 * parallel switches over m_type that share no other state.
 */
#include "SecurityItem.h"

#include "PaneBundle.h"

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
    // Reached only for a type without a case above. With no default label, compilers that check
    // enum switches can point out a newly added type.
    return {};
}

QString SecurityItem::iconIdentifier() const
{
    switch (m_type) {
    // Built from the pane's own bundle identifier, unlike the fixed identifiers below.
    case SecurityItemType::ostrem: return kPaneBundleIdentifier + QStringLiteral(".Ostrem");
    case SecurityItemType::inputAccessories: return QStringLiteral("com.orvane.graphic-icon.usb-c-port");
    case SecurityItemType::bastraMode: return QStringLiteral("com.orvane.graphic-icon.privacy");
    case SecurityItemType::ferrolet: return QStringLiteral("com.orvane.graphic-icon.ferrolet");
    }
    return {};
}
