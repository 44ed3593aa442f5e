/*
 * Writes a handle for log lines; a type outside the enumerators falls past the switch and gives
 * the bare formatted value.
 */
#include "SettingsPersonHandle.h"

QString SettingsPersonHandle::description() const
{
    switch (type) {
    case HandleType::phone:
        return formattedValue + QLatin1String(" (phone)");
    case HandleType::email:
        return formattedValue + QLatin1String(" (email)");
    case HandleType::other:
        return formattedValue + QLatin1String(" (other)");
    }
    return formattedValue;
}
