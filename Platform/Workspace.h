#pragma once

#include "Bundle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

struct RunningApplication {
    QString bundleIdentifier;
    qint64 processIdentifier = 0;
    QString path;
    bool operator==(const RunningApplication&) const = default;
};

// The workspace and file manager: installed applications, running applications, bundles,
// display names. Acting on apps is recorded by the simulation, never done.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The location of the installed application with that bundle identifier, or empty.
    virtual QString applicationPath(const QString& bundleIdentifier) const = 0;
    // The locations of many applications at once: bundle identifier -> path, for those installed.
    virtual QHash<QString, QString> applicationPaths(const QSet<QString>& bundleIdentifiers) const
    {
        QHash<QString, QString> paths;
        for (const QString& id : bundleIdentifiers) {
            const QString path = applicationPath(id);
            if (!path.isEmpty())
                paths.insert(id, path);
        }
        return paths;
    }
    virtual QList<RunningApplication> runningApplications(const QString& bundleIdentifier) const = 0;
    // Sends the quit event to a running application. Returns false when it is not running.
    virtual bool quitApplication(const RunningApplication& app) = 0;
    // Opens (launches) the application at the path. Returns false when it is not an application.
    virtual bool openApplication(const QString& path) = 0;
    // Brings a running application to the front; the caller yields its own activation to it.
    // Returns false when it is not running.
    virtual bool activateApplication(const RunningApplication& app) = 0;
    virtual void revealInFileBrowser(const QString& path) = 0;
    // Opens the URL with the application that handles it. Returns false when none opened it.
    virtual bool openUrl(const QString& url) = 0;
    // The system beep.
    virtual void beep() = 0;
    // Opens the help viewer at an anchor of a help book.
    virtual void openHelpAnchor(const QString& anchor, const QString& book) = 0;

    // The file manager's display name for a path (a bundle's extension hidden); for "/", the
    // data volume's name.
    virtual QString displayName(const QString& path) const = 0;
    // The folder where applications are installed (where an open panel for apps starts).
    virtual QString applicationsFolder() const = 0;
    // Whether the path is an application; nullopt when the file system cannot tell.
    virtual std::optional<bool> isApplication(const QString& path) const = 0;
    virtual bool isExecutableFile(const QString& path) const = 0;
    // The information dictionary of the bundle at the path, or nullopt when it is no bundle.
    virtual std::optional<QVariantMap> bundleInfo(const QString& path) const = 0;

    // The bundle at the path, or nullopt when there is none.
    std::optional<Bundle> bundle(const QString& path) const
    {
        std::optional<QVariantMap> info = bundleInfo(path);
        if (!info)
            return std::nullopt;
        return Bundle{path, std::move(*info)};
    }
    // The Library folder of the system domain, or nullopt when the system has none.
    virtual std::optional<QString> systemLibraryDirectory() const = 0;
    // Whether this process may read the file at the path (false when there is none).
    virtual bool isReadableFile(const QString& path) const = 0;
};

} // namespace Platform
