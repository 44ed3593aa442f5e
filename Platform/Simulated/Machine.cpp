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
    if (exists())
        return true;
    // The machine holds password hashes and the consent records: its owner's alone.
    return QFile::setPermissions(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
           && Platform::PropertyList::writeFile(path(QStringLiteral("machine.plist")),
                                                QVariantMap{{QStringLiteral("version"), 1}});
}

} // namespace Simulated
