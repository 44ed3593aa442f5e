/*
 * Turns a scroll target into text, which qHash also hashes: equal keys must give equal text, so
 * serviceID appears for privacy only.
 */
#include "ScrollNavKey.h"

QString ScrollNavKey::description() const
{
    switch (kind) {
    case Kind::privacy: return QStringLiteral("privacy") + serviceID;
    case Kind::securitySection: return QStringLiteral("securitySection");
    case Kind::otherSection: return QStringLiteral("otherSection");
    case Kind::advancedButton: return QStringLiteral("advancedButton");
    case Kind::none: return QStringLiteral("none");
    }
    return {};
}
