/*
 * Answers questions about a mounted volume, with fallbacks for values that are not stored. Both
 * queries check the mount path first and consult m_file only when it passes, so an unknown path
 * fails the same way whatever the file holds. Their error texts begin with the name of the system
 * call they stand for.
 */
#include "SimulatedFileSystemFacts.h"

#include <QFileInfo>

namespace Simulated {

namespace {
const QString kType = QStringLiteral("Type");
const QString kCreationTime = QStringLiteral("CreationTime");
} // namespace

SimulatedFileSystemFacts::SimulatedFileSystemFacts(const Machine& machine)
    : m_machine(machine), m_file(machine.path(QStringLiteral("filesystem.plist")))
{
}

bool SimulatedFileSystemFacts::isMounted(const QString& mountPath, const char* call, QString* error) const
{
    // The match is exact text: "/Dovra/Data/" with a trailing slash counts as not mounted.
    if (mountPath == QLatin1String("/") || mountPath == QLatin1String("/Dovra/Data"))
        return true;
    if (error)
        *error = QStringLiteral("%1: No such file or directory").arg(QLatin1String(call));
    return false;
}

std::optional<QString> SimulatedFileSystemFacts::typeName(const QString& mountPath, QString* error) const
{
    if (!isMounted(mountPath, "statfs", error))
        return std::nullopt;
    const StateFile::Contents contents = m_file.read();
    if (contents.error) {
        if (error)
            *error = QStringLiteral("statfs: ") + *contents.error;
        return std::nullopt;
    }
    return contents.text(kType).value_or(QStringLiteral("zvfs"));
}

std::optional<qint64> SimulatedFileSystemFacts::creationTime(const QString& mountPath, QString* error) const
{
    if (!isMounted(mountPath, "getattrlist", error))
        return std::nullopt;
    const StateFile::Contents contents = m_file.read();
    if (contents.error) {
        if (error)
            *error = QStringLiteral("getattrlist: ") + *contents.error;
        return std::nullopt;
    }
    // Tests for presence, not for a nonzero value: a stored 0 is returned as 0.
    if (const std::optional<qint64> stored = contents.integer(kCreationTime))
        return stored;
    // Not every file system records a birth time; the modification time then stands in, and it can
    // move when entries of the directory change.
    const QFileInfo root(m_machine.root());
    const QDateTime born = root.birthTime().isValid() ? root.birthTime() : root.lastModified();
    return born.toSecsSinceEpoch();
}

bool SimulatedFileSystemFacts::setTypeName(const QString& type, QString* error)
{
    // A refused name never reaches the file. The caller must pass a non-null error here, while the
    // queries accept null.
    if (type.trimmed().isEmpty() || hasControlCharacters(type)) {
        *error = QStringLiteral("a file-system type is a name without control characters");
        return false;
    }
    return succeeded(m_file.update([&](QVariantMap& values) {
        values.insert(kType, type);
        return true;
    }),
                     error);
}

} // namespace Simulated
