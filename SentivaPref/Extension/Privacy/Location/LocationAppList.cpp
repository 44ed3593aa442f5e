/*
 * Builds the app rows of the Location Services pane from the clients the location service knows. A
 * first pass collects the clients without a path and looks up their apps in one request; a second
 * filters the clients, works out recent use and the app each remaining one belongs to, and keeps
 * one row per app. The folder checks made on the way are remembered in the builder, so clients
 * that share folders do not repeat them.
 */
#include "LocationAppList.h"

#include "SystemService.h"

#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/FSUtil.h"
#include "Support/Logging.h"
#include "Support/PreferenceValue.h"

#include "Platform/LocationService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QDir>
#include <QFileInfo>

using Platform::LocationService;

namespace {

// A text value of an info dictionary; another type, or an empty text, counts as absent.
std::optional<QString> text(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Gives "/a" for "/a/b", "/" for "/a", and an empty text when there is no slash. The root is its
// own parent, so a loop over this function needs its own stop.
QString removingLastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the text is taken from 0 and returned whole.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Measures the path as UTF-8 without converting it: "/" is one byte, while a single character from
// 0x80 up takes at least two.
bool longerThanOneByte(const QString& path)
{
    return path.size() > 1 || (path.size() == 1 && path.at(0).unicode() >= 0x80);
}

} // namespace

// m_neverListed is filled from m_paths and not from the parameter, which has been moved from by
// then. This relies on m_paths being declared first in the class.
LocationAppListBuilder::LocationAppListBuilder(LocationFixedPaths paths)
    : m_paths(std::move(paths)), m_neverListed(m_paths.neverListedPaths())
{
}

bool LocationAppListBuilder::hasContents(const QString& folder)
{
    const auto known = m_contents.constFind(folder);
    // A negative answer is remembered too, which spares repeated checks of common parents such as
    // "/Applications".
    if (known != m_contents.cend())
        return *known;
    const bool exists = QFileInfo::exists(QDir::cleanPath(folder + QStringLiteral("/Contents")));
    m_contents.insert(folder, exists);
    return exists;
}

std::optional<QString> LocationAppListBuilder::containingAppPath(const QString& executable)
{
    if (executable.isEmpty())
        return std::nullopt;
    // The nearest folder with a "Contents" entry, the executable itself first; never the root.
    QString path = QDir::cleanPath(executable);
    for (;;) {
        // For "/Applications/Foo.app/Contents/PlugIns/Bar.appex/Contents/MacOS/Bar" the walk stops
        // at Bar.appex. Its parent is PlugIns and its grandparent Contents, so the result is
        // "/Applications/Foo.app".
        if (hasContents(path)) {
            // A plug-in inside an app's Contents/PlugIns stands for the app that carries it.
            const QString parent = removingLastComponent(path);
            const QString grandparent = removingLastComponent(parent);
            if (lastComponent(parent) == QLatin1String("PlugIns") && lastComponent(grandparent) == QLatin1String("Contents"))
                return removingLastComponent(grandparent);
            return path;
        }
        path = removingLastComponent(path);
        // Ends the walk at "/", or at the empty text a relative path runs down to.
        if (!longerThanOneByte(path))
            break;
    }
    // No bundle folder: the path up to the last ".app/", when there is one.
    const qsizetype app = executable.lastIndexOf(QLatin1String(".app/"));
    if (app < 0)
        return std::nullopt;
    // The 5 is the length of ".app/". In "/A/Foo.app/x" the match is at 6, so 11 characters are
    // kept and cleanPath drops the trailing slash, giving "/A/Foo.app".
    const QString bundle = QDir::cleanPath(executable.left(app + 5));
    if (!QFileInfo::exists(bundle))
        return std::nullopt;
    return bundle;
}

LocationAppList LocationAppListBuilder::build(const QDateTime& now)
{
    LocationAppList list;
    LocationService& location = Platform::location();
    // No client list gives an entirely empty result, which differs from an empty list of clients:
    // there the settings application is still filled in.
    const std::optional<QVariantMap> clients = location.clients();
    if (!clients)
        return list;
    if (const QString settings = m_paths.settingsApplication(); !settings.isEmpty())
        list.settingsApplication = settings;

    // The apps of the clients known only by their bundle identifier, found at once.
    QSet<QString> unplaced;
    for (const QVariant& value : *clients) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap info = value.toMap();
        if (!text(info, LocationService::kBundlePathKey))
            if (const std::optional<QString> identifier = text(info, LocationService::kBundleIdKey))
                unplaced.insert(*identifier);
    }
    const QHash<QString, QString> applications =
        unplaced.isEmpty() ? QHash<QString, QString>() : Platform::workspace().applicationPaths(unplaced);

    const QString wifiCalling = m_paths.wifiCallingBundle();
    const QString telephonyDaemon = m_paths.telephonyDaemonExecutable();
    QSet<QString> seen;
    // The map is walked in key order, so which client comes first for an app does not vary between
    // builds over the same clients.
    for (auto it = clients->cbegin(); it != clients->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap info = it.value().toMap();
        const std::optional<QString> bundleIdentifier = text(info, LocationService::kBundleIdKey);
        const std::optional<QString> executable = text(info, LocationService::kExecutableKey);
        const bool authorized = location.isAuthorized(info);
        std::optional<QString> path = text(info, LocationService::kBundlePathKey);
        if (!path && bundleIdentifier) {
            const auto found = applications.constFind(*bundleIdentifier);
            if (found != applications.cend())
                path = *found;
        }

        // Wi-Fi calling is a system service of its own; the telephony daemon and system
        // components are never apps.
        if (path && !wifiCalling.isEmpty() && it.key().endsWith(wifiCalling)) {
            // Taken before the filters below, so a Wi-Fi calling client is recorded even if its
            // file is gone.
            list.wifiCallingClients.append({*path, authorized});
            continue;
        }
        if (executable && *executable == telephonyDaemon)
            continue;
        if (location.primaryEntityClass(info) == LocationService::kEntityClassNeverListed)
            continue;
        // Past this point a client has a path or an executable, which the dereference of path
        // below depends on.
        if ((path && m_neverListed.contains(*path)) || (!path && !executable))
            continue;

        // A client whose file is gone is listed only while it is authorized.
        const bool exists = QFileInfo::exists(executable ? *executable : *path);
        if (!exists && !authorized)
            continue;

        bool recent = false;
        // A client with a stop date is judged by its age: stopped 2 hours ago is recent, 30 hours
        // ago is not. Without a stop date, a start entry alone counts as recent use.
        if (const std::optional<QDateTime> stopped =
                LocationService::dateFromReferenceSeconds(info.value(LocationService::kTimeStoppedKey))) {
            recent = SystemService::isRecent(stopped, now);
            if (recent)
                qCInfo(lcSharedLog).noquote() << "hasRecentlyUsedLocation";
        } else {
            recent = info.contains(LocationService::kTimeStartedKey);
        }

        // An executable decides the app even when the client has a bundle path as well, so a
        // plug-in's row goes to the app around it.
        const std::optional<QString> appPath = executable ? containingAppPath(*executable) : path;
        if (!appPath || seen.contains(*appPath))
            continue;  // no app holds it, or the app has its row already
        // Marked after the filters, so a client dropped above does not keep a later one of the
        // same app from getting the row.
        seen.insert(*appPath);

        LocationAppRow row;
        row.path = *appPath;
        row.name = FSUtil::displayName(*appPath);
        row.authorized = authorized;
        row.recentlyAccessed = recent;
        row.whiteListed = booleanFromNumber(info.value(LocationService::kWhitelistedKey)).value_or(false);
        // Refers to the client's own file, which can be gone while the app at row.path is still
        // there.
        row.missing = !exists;
        row.bundleIdentifier = bundleIdentifier;
        // The client's own path, which can differ from row.path, and which is empty for a client
        // known by its executable alone.
        row.clientPath = path;
        list.rows.append(std::move(row));
    }
    sortByLocalizedName(list.rows, [](const LocationAppRow& row) -> const QString& { return row.name; });
    return list;
}
