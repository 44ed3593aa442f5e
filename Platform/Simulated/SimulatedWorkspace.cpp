#include "SimulatedWorkspace.h"

#include "Bundles.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace Simulated {

namespace {
const QString kBundleIdentifierKey = QStringLiteral("bundleIdentifier");
const QString kPidKey = QStringLiteral("pid");
const QString kPathKey = QStringLiteral("path");
} // namespace

SimulatedWorkspace::SimulatedWorkspace(Machine machine, std::shared_ptr<Platform::ActionLog> actions)
    : m_machine(std::move(machine)), m_actions(std::move(actions))
{
}

QHash<QString, QString> SimulatedWorkspace::installedApplications() const
{
    QMutexLocker lock(&m_mutex);
    // The index is rebuilt only when the Applications folder itself changed.
    const QDateTime stamp = QFileInfo(m_machine.applicationsDir()).lastModified();
    if (stamp != m_indexStamp || m_index.isEmpty()) {
        m_index.clear();
        const QDir dir(m_machine.applicationsDir());
        for (const QString& entry : dir.entryList({QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = dir.filePath(entry);
            const QString id = Bundles::info(path).value_or(QVariantMap()).value(Bundles::kIdentifier).toString();
            if (!id.isEmpty())
                m_index.insert(id, path);
        }
        m_indexStamp = stamp;
    }
    return m_index;
}

QString SimulatedWorkspace::applicationPath(const QString& bundleIdentifier) const
{
    const QString path = installedApplications().value(bundleIdentifier);
    return QFileInfo::exists(path) ? path : QString();
}

QHash<QString, QString> SimulatedWorkspace::applicationPaths(const QSet<QString>& bundleIdentifiers) const
{
    // The index is current as of the Applications folder's last change, which installing or
    // removing an app makes; no look at each bundle.
    const QHash<QString, QString> installed = installedApplications();
    QHash<QString, QString> paths;
    paths.reserve(bundleIdentifiers.size());
    for (const QString& id : bundleIdentifiers) {
        const auto found = installed.constFind(id);
        if (found != installed.cend())
            paths.insert(id, *found);
    }
    return paths;
}

QList<Platform::RunningApplication> SimulatedWorkspace::readRunning() const
{
    QList<Platform::RunningApplication> apps;
    for (const QVariant& v : Platform::PropertyList::readFile(m_machine.runningAppsFile()).toList()) {
        const QVariantMap m = v.toMap();
        apps.append({m.value(kBundleIdentifierKey).toString(), m.value(kPidKey).toLongLong(),
                     m.value(kPathKey).toString()});
    }
    return apps;
}

bool SimulatedWorkspace::writeRunning(const QList<Platform::RunningApplication>& apps)
{
    QVariantList list;
    for (const auto& app : apps)
        list.append(QVariantMap{{kBundleIdentifierKey, app.bundleIdentifier},
                                {kPidKey, app.processIdentifier},
                                {kPathKey, app.path}});
    return Platform::PropertyList::writeFile(m_machine.runningAppsFile(), list);
}

QList<Platform::RunningApplication> SimulatedWorkspace::allRunningApplications() const
{
    QMutexLocker lock(&m_mutex);
    return readRunning();
}

QList<Platform::RunningApplication> SimulatedWorkspace::runningApplications(const QString& bundleIdentifier) const
{
    QList<Platform::RunningApplication> matching;
    for (const auto& app : allRunningApplications())
        if (app.bundleIdentifier == bundleIdentifier)
            matching.append(app);
    return matching;
}

bool SimulatedWorkspace::quitApplication(const Platform::RunningApplication& app)
{
    {
        QMutexLocker lock(&m_mutex);
        QList<Platform::RunningApplication> apps = readRunning();
        if (!apps.removeOne(app))
            return false;
        writeRunning(apps);
    }
    m_actions->record(QStringLiteral("quit application %1 (pid %2)").arg(app.bundleIdentifier).arg(app.processIdentifier));
    return true;
}

bool SimulatedWorkspace::openApplication(const QString& path)
{
    if (isApplication(path) != true)
        return false;
    const QString id = Bundles::info(path).value_or(QVariantMap()).value(Bundles::kIdentifier).toString();
    {
        QMutexLocker lock(&m_mutex);
        QList<Platform::RunningApplication> apps = readRunning();
        qint64 pid = 500;
        for (const auto& app : apps)
            pid = std::max(pid, app.processIdentifier + 1);
        apps.append({id, pid, path});
        writeRunning(apps);
    }
    m_actions->record(QStringLiteral("open application %1").arg(path));
    return true;
}

bool SimulatedWorkspace::activateApplication(const Platform::RunningApplication& app)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!readRunning().contains(app))
            return false;
    }
    m_actions->record(QStringLiteral("activate application %1 (pid %2)").arg(app.bundleIdentifier).arg(app.processIdentifier));
    return true;
}

bool SimulatedWorkspace::launchApplication(const QString& bundleIdentifier)
{
    const QString path = applicationPath(bundleIdentifier);
    return !path.isEmpty() && openApplication(path);
}

void SimulatedWorkspace::revealInFileBrowser(const QString& path)
{
    m_actions->record(QStringLiteral("reveal %1").arg(path));
}

bool SimulatedWorkspace::openUrl(const QString& url)
{
    if (m_failNextOpenUrl.exchange(false))
        return false;
    m_actions->record(QStringLiteral("open url %1").arg(url));
    return true;
}

void SimulatedWorkspace::beep()
{
    m_actions->record(QStringLiteral("beep"));
}

QString SimulatedWorkspace::displayName(const QString& path) const
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

QString SimulatedWorkspace::applicationsFolder() const
{
    return m_machine.applicationsDir();
}

std::optional<bool> SimulatedWorkspace::isApplication(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.isDir() && path.endsWith(QLatin1String(".app")) && QFileInfo::exists(Bundles::infoPlistPath(path));
}

bool SimulatedWorkspace::isExecutableFile(const QString& path) const
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::optional<QVariantMap> SimulatedWorkspace::bundleInfo(const QString& path) const
{
    return Bundles::info(path);
}

std::optional<QString> SimulatedWorkspace::systemLibraryDirectory() const
{
    const QString dir = m_machine.systemLibraryDir();
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    return dir;
}

QString SimulatedWorkspace::installApplication(const QString& bundleIdentifier, const QString& name)
{
    const QString path = m_machine.applicationsDir() + QLatin1Char('/') + name + QStringLiteral(".app");
    if (!Bundles::createApplication(path, bundleIdentifier, name))
        return {};
    QMutexLocker lock(&m_mutex);
    m_indexStamp = {};
    return path;
}

} // namespace Simulated
