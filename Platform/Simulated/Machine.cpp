/*
 * Converts paths between their absolute form and the one the machine's stores keep, tells whether
 * a directory holds a machine that can be opened, and lays out a new one. The marker file decides
 * the second question: exists() looks for it, unreachable() explains a failed look, and
 * formatProblem() reads its version. create() makes folders and journals but no marker;
 * writeMarker() is a separate, last step, so that a directory left half made is not taken for a
 * machine.
 */
#include "Machine.h"

#include "LineJournal.h"
#include "MachineFile.h"
#include "StoreFile.h"

#include "Platform/PropertyList.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace Simulated {

namespace {

const QString kVersionKey = QStringLiteral("version");

} // namespace

QString Machine::storedPath(const QString& path) const
{
    // With the root "/m", "/m/Apps/A" becomes "Apps/A"; "/m2/x" fails the slash test, and "/m"
    // itself is too short, so both stay as they are. The size test comes first and keeps at() in
    // range.
    if (path.size() > m_root.size() + 1 && path.startsWith(m_root) && path.at(m_root.size()) == QLatin1Char('/')
        && m_root != QLatin1String("/"))
        return path.mid(m_root.size() + 1);
    return path;
}

QString Machine::resolvedPath(const QString& stored) const
{
    // An empty path stays empty; joined to the root it would name the machine's own folder.
    if (stored.isEmpty() || stored.startsWith(QLatin1Char('/')))
        return stored;
    return m_root + QLatin1Char('/') + stored;
}

bool Machine::exists() const
{
    const QFileInfo marker(markerFile());
    // QFileInfo::exists() follows a link and is false for one whose target is missing, so a
    // dangling link at the marker's place needs the second test.
    return marker.exists() || marker.isSymLink();
}

std::optional<QString> Machine::unreachable() const
{
    struct stat info;
    // ENOENT is the plain absence of a marker; another error, such as EACCES on a folder that may
    // not be searched, leaves the question open and is reported.
    if (::stat(QFile::encodeName(markerFile()).constData(), &info) == 0 || errno == ENOENT)
        return std::nullopt;
    return QStringLiteral("cannot read %1: %2").arg(m_root, QString::fromLocal8Bit(std::strerror(errno)));
}

std::optional<QString> Machine::formatProblem() const
{
    QString error;
    const std::optional<QVariant> marker = StoreFile(markerFile(), StoreFile::Root::Dictionary).read(&error);
    if (!marker)
        return QStringLiteral("%1 is not a machine this simulation can open: %2").arg(m_root, error);
    const QVariant version = marker->toMap().value(kVersionKey);
    // The kind is compared before the number: toLongLong() would also convert a text such as "2".
    // A missing key gives an invalid value and fails here too.
    if (version.typeId() != QMetaType::LongLong || version.toLongLong() < 1)
        return QStringLiteral("%1 is not a machine this simulation can open: %2 holds no version").arg(m_root, markerFile());
    if (version.toLongLong() > kVersion)
        return QStringLiteral("the machine in %1 is of version %2, newer than version %3, the newest this simulation opens")
            .arg(m_root)
            .arg(version.toLongLong())
            .arg(kVersion);
    if (version.toLongLong() < kVersion)
        return QStringLiteral("the machine in %1 is of version %2, older than version %3, the oldest this simulation opens")
            .arg(m_root)
            .arg(version.toLongLong())
            .arg(kVersion);
    return std::nullopt;
}

bool Machine::create(QString* error) const
{
    // The folders come first because both journals lie in notificationsDir().
    for (const QString& sub : {defaultsDir(), managedDir(), applicationsDir(), notificationsDir()}) {
        if (!MachineFile::makeFolders(sub, error))
            return false;
    }
    // A new machine has its journals; opening one later makes none that went missing.
    for (const QString& journal : {systemJournal(), distributedJournal()}) {
        if (!LineJournal(journal).create(error))
            return false;
    }
    // The machine holds password hashes and the consent records: its owner's alone.
    if (QFile::setPermissions(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return true;
    if (error)
        *error = QStringLiteral("cannot make %1 its owner's alone").arg(m_root);
    return false;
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
