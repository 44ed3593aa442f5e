#include "Machine.h"

#include "StoreFile.h"

#include "Platform/PropertyList.h"

namespace Simulated {

namespace {
const QString kVersionKey = QStringLiteral("version");
}

bool Machine::exists() const
{
    const QFileInfo marker(markerFile());
    return marker.exists() || marker.isSymLink();
}

std::optional<QString> Machine::formatProblem() const
{
    QString error;
    const std::optional<QVariant> marker = StoreFile(markerFile(), StoreFile::Root::Dictionary).read(&error);
    if (!marker)
        return QStringLiteral("%1 is not a machine this simulation can open: %2").arg(m_root, error);
    const QVariant version = marker->toMap().value(kVersionKey);
    if (version.typeId() != QMetaType::LongLong || version.toLongLong() < 1)
        return QStringLiteral("%1 is not a machine this simulation can open: %2 holds no version").arg(m_root, markerFile());
    if (version.toLongLong() > kVersion)
        return QStringLiteral("the machine in %1 is of version %2, newer than version %3, the newest this simulation opens")
            .arg(m_root)
            .arg(version.toLongLong())
            .arg(kVersion);
    return std::nullopt;
}

bool Machine::create() const
{
    QDir dir;
    for (const QString& sub : {defaultsDir(), managedDir(), applicationsDir(), notificationsDir()}) {
        if (!dir.mkpath(sub))
            return false;
    }
    // The machine holds password hashes and the consent records: its owner's alone.
    return QFile::setPermissions(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool Machine::writeMarker(QString* error) const
{
    QString reason;
    if (Platform::PropertyList::writeFile(markerFile(), QVariantMap{{kVersionKey, kVersion}}, &reason))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(markerFile(), reason);
    return false;
}

} // namespace Simulated
