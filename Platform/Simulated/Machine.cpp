#include "Machine.h"

#include "Platform/PropertyList.h"

namespace Simulated {

bool Machine::create() const
{
    QDir dir;
    for (const QString& sub : {defaultsDir(), managedDir(), applicationsDir(), notificationsDir()}) {
        if (!dir.mkpath(sub))
            return false;
    }
    if (!exists())
        return Platform::PropertyList::writeFile(path(QStringLiteral("machine.plist")),
                                                 QVariantMap{{QStringLiteral("version"), 1}});
    return true;
}

} // namespace Simulated
