#include "SimulatedWorkspace.h"

#include "SimulatedDiskEncryptionService.h"

#include "Bundles.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <QDir>
#include <QFileInfo>

namespace Simulated {

namespace {
const QString kBundleIdentifierKey = QStringLiteral("bundleIdentifier");
const QString kPidKey = QStringLiteral("pid");
const QString kPathKey = QStringLiteral("path");
} // namespace

SimulatedWorkspace::SimulatedWorkspace(Machine machine, std::shared_ptr<Platform::ActionLog> actions)
    : m_machine(std::move(machine))
    , m_actions(std::move(actions))
    , m_running(m_machine.runningAppsFile(), StoreFile::Root::List,
                [](const QVariant& value) { return StoreFile::isListOfDictionaries(value, u"the list"_qs); })
{
}

QHash<QString, QString> SimulatedWorkspace::installedApplications(QStringList* problems) const
{
    QMutexLocker lock(&m_mutex);
    // The index is rebuilt only when the Applications folder itself changed.
    const QDateTime stamp = QFileInfo(m_machine.applicationsDir()).lastModified();
    if (stamp != m_indexStamp || m_index.isEmpty()) {
        m_index.clear();
        m_indexProblems.clear();
        const QDir dir(m_machine.applicationsDir());
        for (const QString& entry : dir.entryList({QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = dir.filePath(entry);
            QString error;
            const std::optional<QVariantMap> info = Bundles::readInfo(path, &error);
            if (!info) {
                qCWarning(lcSharedLog).noquote() << error;
                m_indexProblems.append(error);
                continue;
            }
            const QString id = info->value(Bundles::kIdentifier).toString();
            if (!id.isEmpty())
                m_index.insert(id, path);
        }
        m_indexStamp = stamp;
    }
    if (problems)
        *problems = m_indexProblems;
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

namespace {

QList<Platform::RunningApplication> runningFrom(const QVariant& value)
{
    QList<Platform::RunningApplication> apps;
    for (const QVariant& v : value.toList()) {
        const QVariantMap m = v.toMap();
        apps.append({m.value(kBundleIdentifierKey).toString(), m.value(kPidKey).toLongLong(),
                     m.value(kPathKey).toString()});
    }
    return apps;
}

QVariant runningValue(const QList<Platform::RunningApplication>& apps)
{
    QVariantList list;
    for (const auto& app : apps)
        list.append(QVariantMap{{kBundleIdentifierKey, app.bundleIdentifier},
                                {kPidKey, app.processIdentifier},
                                {kPathKey, app.path}});
    return list;
}

} // namespace

bool SimulatedWorkspace::updateRunning(const std::function<bool(QList<Platform::RunningApplication>&, QString*)>& change,
                                       QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_running.update(
        [&](QVariant& value, QString* reason) {
            QList<Platform::RunningApplication> apps = runningFrom(value);
            if (!change(apps, reason))
                return false;
            value = runningValue(apps);
            return true;
        },
        error);
}

QList<Platform::RunningApplication> SimulatedWorkspace::allRunningApplications() const
{
    return runningFrom(m_running.readOrEmpty());
}

std::optional<QList<Platform::RunningApplication>> SimulatedWorkspace::readRunningApplications(QString* error) const
{
    const std::optional<QVariant> value = m_running.read(error);
    return value ? std::optional(runningFrom(*value)) : std::nullopt;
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
    QString error;
    const bool quit = updateRunning(
        [&](QList<Platform::RunningApplication>& apps, QString* reason) {
            if (apps.removeOne(app))
                return true;
            *reason = QString();  // not running: nothing to report
            return false;
        },
        &error);
    if (!quit) {
        if (!error.isEmpty())
            qCWarning(lcSharedLog).noquote() << error;
        return false;
    }
    m_actions->record(QStringLiteral("quit application %1 (pid %2)").arg(app.bundleIdentifier).arg(app.processIdentifier));
    return true;
}

bool SimulatedWorkspace::openApplication(const QString& path)
{
    QString error;
    if (openApplication(path, &error))
        return true;
    qCWarning(lcSharedLog).noquote() << error;
    return false;
}

bool SimulatedWorkspace::openApplication(const QString& path, QString* error)
{
    if (isApplication(path) != true) {
        *error = QStringLiteral("%1 is not an application").arg(Platform::SafeText::quoted(path));
        return false;
    }
    const std::optional<QVariantMap> info = Bundles::readInfo(path, error);
    if (!info)
        return false;
    const QString id = info->value(Bundles::kIdentifier).toString();
    const bool opened = updateRunning(
        [&](QList<Platform::RunningApplication>& apps, QString*) {
            qint64 pid = 500;
            for (const auto& app : std::as_const(apps))
                pid = std::max(pid, app.processIdentifier + 1);
            apps.append({id, pid, path});
            return true;
        },
        error);
    if (!opened)
        return false;
    m_actions->record(QStringLiteral("open application %1").arg(path));
    return true;
}

bool SimulatedWorkspace::activateApplication(const Platform::RunningApplication& app)
{
    if (!allRunningApplications().contains(app))
        return false;
    m_actions->record(QStringLiteral("activate application %1 (pid %2)").arg(app.bundleIdentifier).arg(app.processIdentifier));
    return true;
}

bool SimulatedWorkspace::launchApplication(const QString& bundleIdentifier, QString* error)
{
    QString reason;
    QString* out = error ? error : &reason;
    const QString path = applicationPath(bundleIdentifier);
    if (path.isEmpty()) {
        *out = QStringLiteral("%1 is not installed").arg(Platform::SafeText::quoted(bundleIdentifier));
        return false;
    }
    return openApplication(path, out);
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
    // The root of the file system shows as the data volume.
    if (path == QLatin1String("/"))
        return SimulatedDiskEncryptionService::volumeName(m_machine);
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

bool SimulatedWorkspace::isReadableFile(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    const QMutexLocker lock(&m_mutex);
    for (QString path = info.absoluteFilePath(); !path.isEmpty(); path = QFileInfo(path).path()) {
        if (m_unreadable.contains(path))
            return false;
        if (path == QLatin1String("/"))
            break;
    }
    return true;
}

void SimulatedWorkspace::makeUnreadable(const QString& path)
{
    const QMutexLocker lock(&m_mutex);
    m_unreadable.insert(QFileInfo(path).absoluteFilePath());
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

QString SimulatedWorkspace::installApplication(const QString& bundleIdentifier, const QString& name, QString* error)
{
    QString reason;
    QString* out = error ? error : &reason;
    using Platform::SafeText::isValidIdentifier;
    if (!isValidIdentifier(bundleIdentifier, u"bundle identifier", out) || !isValidIdentifier(name, u"app name", out))
        return {};
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        *out = QStringLiteral("an app name cannot contain '/' or start with '.'");
        return {};
    }
    const QString path = m_machine.applicationsDir() + QLatin1Char('/') + name + QStringLiteral(".app");
    if (!Bundles::createApplication(path, bundleIdentifier, name)) {
        *out = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    QMutexLocker lock(&m_mutex);
    m_indexStamp = {};
    return path;
}

} // namespace Simulated
