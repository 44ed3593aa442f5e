#include "Machine.h"

#include "Platform/PropertyList.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace Simulated {

namespace {

// Makes the folder and the missing folders above it; false with the folder that could not be
// made and the system's reason.
bool makePath(const QString& path, QString* error)
{
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo::exists(parent) && !makePath(parent, error))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || (errno == EEXIST && QFileInfo(path).isDir()))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool Machine::create(QString* error) const
{
    for (const QString& sub : {defaultsDir(), managedDir(), applicationsDir(), notificationsDir()}) {
        if (!makePath(sub, error))
            return false;
    }
    if (exists())
        return true;
    // The machine holds password hashes and the consent records: its owner's alone.
    if (!QFile::setPermissions(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("cannot make %1 its owner's alone").arg(m_root);
        return false;
    }
    const QString marker = path(QStringLiteral("machine.plist"));
    if (!Platform::PropertyList::writeFile(marker, QVariantMap{{QStringLiteral("version"), 1}})) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(marker);
        return false;
    }
    return true;
}

} // namespace Simulated
