#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QDir>
#include <QString>

#include <optional>

namespace Simulated {

// The layout of a machine directory (see README.md beside this file).
class SENTIVA_SIMULATED_EXPORT Machine {
public:
    explicit Machine(QString root) : m_root(QDir(root).absolutePath()) {}

    const QString& root() const { return m_root; }
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    QString defaultsDir() const { return path(QStringLiteral("defaults")); }
    QString managedDir() const { return path(QStringLiteral("managed")); }
    QString featureFlagsFile() const { return path(QStringLiteral("featureflags.plist")); }
    QString deviceFile() const { return path(QStringLiteral("device.plist")); }
    // The installed applications' folder, by its name under the root.
    static inline const QString kApplicationsFolder = QStringLiteral("Apps");
    QString applicationsDir() const { return path(kApplicationsFolder); }
    QString runningAppsFile() const { return path(QStringLiteral("running.plist")); }
    // Installed applications by bundle identifier, kept beside (not in) Apps/ so that
    // writing it leaves the folder's modification time alone.
    QString applicationIndexFile() const { return path(QStringLiteral("applications.plist")); }
    QString actionsFile() const { return path(QStringLiteral("actions.log")); }
    QString notificationsDir() const { return path(QStringLiteral("notifications")); }
    // The journals of the system-wide and the distributed notification centers.
    QString systemJournal() const { return notificationsDir() + QStringLiteral("/system.journal"); }
    QString distributedJournal() const { return notificationsDir() + QStringLiteral("/distributed.journal"); }
    QString konsaDatabase() const { return path(QStringLiteral("konsa.db")); }
    QString usersFile() const { return path(QStringLiteral("users.plist")); }
    QString locationFile() const { return path(QStringLiteral("location.plist")); }
    QString bookmarksFile() const { return path(QStringLiteral("bookmarks.plist")); }
    QString deviceLocatingFile() const { return path(QStringLiteral("devicelocating.plist")); }
    // The system domain's Library folder (system components, preference bundles).
    QString systemLibraryDir() const { return path(QStringLiteral("Dovra/System/Library")); }

    // A path as the machine's stores keep it: one inside the machine relative to its root (no
    // leading '/'), so that a machine moved or copied elsewhere still names its own files;
    // any other as it is.
    QString storedPath(const QString& path) const;
    // A path a store keeps, as the world sees it: a relative one joined to the root, an absolute
    // one (kept so by machines seeded before, or outside the machine) as it is.
    QString resolvedPath(const QString& stored) const;

    // The format of the machines this simulation makes and opens (the marker's `version`). Each
    // change of a stored value or folder moves it on; a machine of another format is not opened.
    static constexpr int kVersion = 2;
    QString markerFile() const { return path(QStringLiteral("machine.plist")); }

    // Whether anything is at the marker's place: the directory is taken for a machine.
    bool exists() const;
    // When there is no machine to be seen: why its folder cannot be looked into (it exists, but
    // cannot be searched), or none when there simply is none.
    std::optional<QString> unreachable() const;
    // Why the machine cannot be opened, in one line naming the marker: it cannot be read (a
    // folder, empty, damaged, a link), holds no version, or is of another format than kVersion.
    // None for a machine this simulation opens.
    std::optional<QString> formatProblem() const;
    // Creates the folders of an empty machine; a new machine's root is its owner's alone. Returns
    // false, with the folder and the reason, when it cannot be made.
    bool create(QString* error = nullptr) const;
    // Marks the directory as a machine of this format: the last step of making one.
    bool writeMarker(QString* error) const;

private:
    QString m_root;
};

} // namespace Simulated
