#include "SimulatedWorkspace.h"

#include "SimulatedDiskEncryptionService.h"

#include "Bundles.h"
#include "MachineFile.h"
#include "StoredValue.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <utility>

#include <sys/stat.h>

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
    , m_indexFile(m_machine.applicationIndexFile(), StoreFile::Root::Dictionary)
{
}

namespace {

const QString kIndexStampKey = QStringLiteral("stamp");
const QString kIndexApplicationsKey = QStringLiteral("applications");
const QString kIndexProblemsKey = QStringLiteral("problems");

// The modification time of a folder in nanoseconds, or 0 when it does not exist; of a link in its
// place, the link's own (what it leads to is never listed).
qint64 folderStamp(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// A bundle's identifier, empty when it gives none; none, with "<file>: Identifier is not a text" in
// *error, when its information holds one of another kind.
std::optional<QString> identifierOf(const QVariantMap& info, const QString& bundlePath, QString* error)
{
    const QVariant id = info.value(Platform::Bundle::kIdentifierKey);
    if (id.isValid() && !StoredValue::isOfKind(id, StoredValue::Kind::Text)) {
        *error = QStringLiteral("%1: %2 is not %3")
                     .arg(Bundles::infoPlistPath(bundlePath), Platform::Bundle::kIdentifierKey,
                          StoredValue::kindName(StoredValue::Kind::Text));
        return std::nullopt;
    }
    return id.toString();
}

// The index as stored, when every value of it is of its kind: the stamp, the bundle folder by
// identifier and the problems. None for an index of another shape: it counts as damaged.
struct StoredIndex {
    qint64 stamp = 0;
    QHash<QString, QString> folders;
    QStringList problems;
};
std::optional<StoredIndex> storedIndex(const QVariantMap& stored)
{
    const QVariant stamp = stored.value(kIndexStampKey);
    const QVariant applications = stored.value(kIndexApplicationsKey);
    const QVariant problems = stored.value(kIndexProblemsKey);
    if (!StoredValue::isOfKind(stamp, StoredValue::Kind::Integer)
        || !StoredValue::isOfKind(applications, StoredValue::Kind::Dictionary)
        || (problems.isValid() && !StoredValue::isOfKind(problems, StoredValue::Kind::List)))
        return std::nullopt;
    StoredIndex index;
    index.stamp = stamp.toLongLong();
    const QVariantMap byIdentifier = applications.toMap();
    index.folders.reserve(byIdentifier.size());
    for (auto it = byIdentifier.cbegin(); it != byIdentifier.cend(); ++it) {
        if (!StoredValue::isOfKind(it.value(), StoredValue::Kind::Text))
            return std::nullopt;
        index.folders.insert(it.key(), it.value().toString());
    }
    for (const QVariant& problem : problems.toList()) {
        if (!StoredValue::isOfKind(problem, StoredValue::Kind::Text))
            return std::nullopt;
        index.problems.append(problem.toString());
    }
    return index;
}

// A bundle's folder name as the index holds it: a plain name under Apps/.
bool isBundleFolderName(const QString& name)
{
    return name.endsWith(QLatin1String(".app")) && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

bool SimulatedWorkspace::isGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SimulatedWorkspace::countInfoRead() const
{
    if (isGuiThread())
        ++m_guiThreadInfoReads;
}

std::optional<QVariantMap> SimulatedWorkspace::readInfo(const QString& path, QString* error) const
{
    countInfoRead();
    return Bundles::readInfo(path, error);
}

SimulatedWorkspace::Index SimulatedWorkspace::scanApplications() const
{
    Index index;
    const QDir dir(m_machine.applicationsDir());
    // Said once, until the folder reads again or fails another way.
    const auto reportFailure = [&] {
        const QMutexLocker lock(&m_mutex);
        if (std::exchange(m_reportedFailure, index.failure) != index.failure && !index.failure.isEmpty())
            qCWarning(lcSharedLog).noquote() << index.failure;
    };
    // A folder that cannot be listed is said, never taken for one without apps.
    const std::optional<QStringList> entries = MachineFile::list(dir.path(), &index.failure);
    if (!entries) {
        reportFailure();
        index.problems.append(index.failure);
        return index;
    }
    for (const QString& entry : *entries) {
        const QString path = dir.filePath(entry);
        if (!isBundleFolderName(entry))
            continue;
        // A folder that can be listed but not entered shows its bundles' names only: none of
        // them is taken for a missing one, and nothing is known of the folder.
        const std::optional<bool> there = MachineFile::exists(path, &index.failure);
        if (!there) {
            reportFailure();
            index.paths.clear();
            index.problems = QStringList{index.failure};
            return index;
        }
        if (!*there || !QFileInfo(path).isDir())
            continue;
        QString error;
        const std::optional<QVariantMap> info = readInfo(path, &error);
        if (!info) {
            qCWarning(lcSharedLog).noquote() << error;
            index.problems.append(error);
            continue;
        }
        const std::optional<QString> id = identifierOf(*info, path, &error);
        if (!id) {
            qCWarning(lcSharedLog).noquote() << error;
            index.problems.append(error);
            continue;
        }
        if (!id->isEmpty())
            index.paths.insert(*id, path);
    }
    reportFailure();
    return index;
}

SimulatedWorkspace::Index SimulatedWorkspace::index() const
{
    const QString folder = m_machine.applicationsDir();
    const qint64 stamp = folderStamp(folder);
    {
        const QMutexLocker lock(&m_mutex);
        if (stamp == m_indexStamp)
            return m_index;
    }
    // One reader builds it; readers that come meanwhile wait for it and take what it found
    // rather than read the same files beside it.
    const QMutexLocker building(&m_indexBuild);
    {
        const QMutexLocker lock(&m_mutex);
        if (stamp == m_indexStamp)
            return m_index;
    }
    // The machine's index, when it describes the folder as it is now.
    Index found;
    bool indexed = false;
    QString error;
    bool damaged = false;  // an index of another shape is left as it is: every lookup reads the bundles
    if (const std::optional<QVariant> value = m_indexFile.read(&error)) {
        const QVariantMap stored = value->toMap();
        const std::optional<StoredIndex> index = stored.isEmpty() ? std::nullopt : storedIndex(stored);
        damaged = !stored.isEmpty() && !index;
        if (index && index->stamp == stamp) {
            indexed = true;
            found.paths.reserve(index->folders.size());
            for (auto it = index->folders.cbegin(); it != index->folders.cend(); ++it) {
                if (isBundleFolderName(it.value()))
                    found.paths.insert(it.key(), folder + QLatin1Char('/') + it.value());
            }
            found.problems = index->problems;
        }
    }
    if (!indexed) {
        // Read every bundle, with the readers' lock free, and keep what was found for the next
        // reader, unless the folder changed again meanwhile.
        found = scanApplications();
        if (!found.failure.isEmpty())
            return found;  // neither kept nor written: nothing is known of the folder
    }
    if (!indexed && !damaged) {
        QVariantMap applications;
        for (auto it = found.paths.cbegin(); it != found.paths.cend(); ++it)
            applications.insert(it.key(), QFileInfo(it.value()).fileName());
        const bool written = m_indexFile.update(
            [&](QVariant& value, QString* reason) {
                if (folderStamp(folder) != stamp) {
                    *reason = QString();
                    return false;
                }
                value = QVariantMap{{kIndexStampKey, stamp},
                                    {kIndexApplicationsKey, applications},
                                    {kIndexProblemsKey, QVariant(found.problems)}};
                return true;
            },
            &error);
        if (!written && !error.isEmpty())
            qCWarning(lcSharedLog).noquote() << error;
    }
    const QMutexLocker lock(&m_mutex);
    m_index = found;
    m_indexStamp = stamp;
    return found;
}

QHash<QString, QString> SimulatedWorkspace::installedApplications(QStringList* problems) const
{
    // A listing that reports damaged bundles reads every bundle; look-ups go through the index.
    Index found = problems ? scanApplications() : index();
    if (problems)
        *problems = std::move(found.problems);
    return std::move(found.paths);
}

QString SimulatedWorkspace::applicationPath(const QString& bundleIdentifier) const
{
    const QString path = installedApplications().value(bundleIdentifier);
    if (path.isEmpty())
        return path;
    QString error;
    const std::optional<bool> there = MachineFile::exists(path, &error);
    if (!there)
        qCWarning(lcSharedLog).noquote() << error;
    return there.value_or(false) ? path : QString();
}

QHash<QString, QString> SimulatedWorkspace::applicationPaths(const QSet<QString>& bundleIdentifiers) const
{
    // The index is current as of the apps folder's last change, which installing or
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

// The running applications the list holds (checked to be a list of dictionaries); an entry with a
// value of another kind is left out, logged and kept (`wrongKind`: the first such value). A path
// inside the machine is kept relative to it (Machine::storedPath).
QList<Platform::RunningApplication> runningFrom(const QVariant& value, const Machine& machine,
                                                std::optional<QString>* wrongKind = nullptr)
{
    const QString file = machine.runningAppsFile();
    namespace Stored = StoredValue;
    QList<Platform::RunningApplication> apps;
    for (const QVariant& v : value.toList()) {
        const QVariantMap m = v.toMap();
        const QVariant id = m.value(kBundleIdentifierKey);
        const QVariant pid = m.value(kPidKey);
        const QVariant path = m.value(kPathKey);
        const auto wrong = [&](const QVariant& found, const QString& key, Stored::Kind kind) {
            if (!found.isValid() || Stored::isOfKind(found, kind))
                return false;
            Stored::reportWrongKind(file, key, Stored::kindName(kind));
            if (wrongKind && !*wrongKind)
                *wrongKind = QStringLiteral("%1: %2 is not %3").arg(file, key, Stored::kindName(kind));
            return true;
        };
        // Every key is looked at, so that each value of another kind is said.
        const bool wrongId = wrong(id, kBundleIdentifierKey, Stored::Kind::Text);
        const bool wrongPid = wrong(pid, kPidKey, Stored::Kind::Integer);
        const bool wrongPath = wrong(path, kPathKey, Stored::Kind::Text);
        if (wrongId || wrongPid || wrongPath)
            continue;
        apps.append({id.toString(), pid.toLongLong(), machine.resolvedPath(path.toString())});
    }
    return apps;
}

QVariant runningValue(const QList<Platform::RunningApplication>& apps, const Machine& machine)
{
    QVariantList list;
    for (const auto& app : apps)
        list.append(QVariantMap{{kBundleIdentifierKey, app.bundleIdentifier},
                                {kPidKey, app.processIdentifier},
                                {kPathKey, machine.storedPath(app.path)}});
    return list;
}

} // namespace

bool SimulatedWorkspace::updateRunning(const std::function<bool(QList<Platform::RunningApplication>&, QString*)>& change,
                                       QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_running.update(
        [&](QVariant& value, QString* reason) {
            // An entry of another kind would be lost or converted by writing the list back.
            std::optional<QString> wrongKind;
            QList<Platform::RunningApplication> apps = runningFrom(value, m_machine, &wrongKind);
            if (wrongKind) {
                *reason = *wrongKind;
                return false;
            }
            if (!change(apps, reason))
                return false;
            value = runningValue(apps, m_machine);
            return true;
        },
        error);
}

QList<Platform::RunningApplication> SimulatedWorkspace::allRunningApplications() const
{
    return runningFrom(m_running.readOrEmpty(), m_machine);
}

std::optional<QList<Platform::RunningApplication>> SimulatedWorkspace::readRunningApplications(QString* error) const
{
    const std::optional<QVariant> value = m_running.read(error);
    return value ? std::optional(runningFrom(*value, m_machine)) : std::nullopt;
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
    const std::optional<QVariantMap> info = readInfo(path, error);
    if (!info)
        return false;
    const std::optional<QString> identifier = identifierOf(*info, path, error);
    if (!identifier)
        return false;
    const QString id = *identifier;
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
    const Index found = index();
    if (!found.failure.isEmpty()) {
        *out = found.failure;
        return false;
    }
    const QString path = found.paths.value(bundleIdentifier);
    QString unreachable;
    const std::optional<bool> there = path.isEmpty() ? std::optional(false) : MachineFile::exists(path, &unreachable);
    if (!there.value_or(false)) {
        // The index may be current while the folder can no longer be read, or entered: the
        // bundle is then out of reach, not missing.
        if (!MachineFile::list(m_machine.applicationsDir(), out))
            return false;
        *out = there ? QStringLiteral("%1 is not installed").arg(Platform::SafeText::quoted(bundleIdentifier)) : unreachable;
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

void SimulatedWorkspace::openHelpAnchor(const QString& anchor, const QString& book)
{
    m_actions->record(QStringLiteral("help anchor %1 in %2").arg(anchor, book));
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
    // A bundle's extension is hidden: an application's, a component's, a plug-in's.
    static const QLatin1String bundleExtensions[] = {QLatin1String(".app"), QLatin1String(".dvlib"),
                                                     QLatin1String(".dvplug"), QLatin1String(".bundle")};
    QString name = QFileInfo(path).fileName();
    for (const QLatin1String extension : bundleExtensions) {
        if (name.size() > extension.size() && name.endsWith(extension)) {
            name.chop(extension.size());
            break;
        }
    }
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
    countInfoRead();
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
    const std::optional<QStringList> paths = installApplications({{bundleIdentifier, name}}, error);
    return paths ? paths->constFirst() : QString();
}

std::optional<QStringList> SimulatedWorkspace::installApplications(const QList<NewApplication>& apps, QString* error)
{
    QString reason;
    QString* out = error ? error : &reason;
    using Platform::SafeText::isValidIdentifier;
    for (const NewApplication& app : apps) {
        if (!isValidIdentifier(app.bundleIdentifier, u"bundle identifier", out) ||
            !isValidIdentifier(app.name, u"app name", out))
            return std::nullopt;
        if (app.name.contains(QLatin1Char('/')) || app.name.startsWith(QLatin1Char('.'))) {
            *out = QStringLiteral("an app name cannot contain '/' or start with '.'");
            return std::nullopt;
        }
    }
    const QString folder = m_machine.applicationsDir();
    // An index that does not describe the folder yet is made first; a folder that cannot be
    // listed takes no app, even while the index still describes it.
    if (const Index found = index(); !found.failure.isEmpty()) {
        *out = found.failure;
        return std::nullopt;
    }
    if (!MachineFile::list(folder, out))
        return std::nullopt;
    QStringList paths;
    bool made = false;
    const auto makeBundles = [&](QString* failure) {
        made = true;
        QStringList madeNew;  // the bundles that were not there before
        for (const NewApplication& app : apps) {
            const QString path = folder + QLatin1Char('/') + app.name + QStringLiteral(".app");
            const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
            if (!existed)
                madeNew.append(path);
            if (!Bundles::createApplication(path, app.bundleIdentifier, app.name, failure)) {
                // A half-made bundle would count as installed: what this install made goes.
                for (const QString& bundle : std::as_const(madeNew)) {
                    if (!QFileInfo(bundle).isSymLink())
                        QDir(bundle).removeRecursively();
                }
                paths.clear();
                return false;
            }
            paths.append(path);
        }
        return true;
    };
    QString failure;
    QString indexError;  // an index that cannot be changed is made anew by its next reader
    // The bundles are made and indexed in one change of the index, so that no other install
    // comes between.
    m_indexFile.update(
        [&](QVariant& value, QString* why) {
            QVariantMap stored = value.toMap();
            const std::optional<StoredIndex> index = storedIndex(stored);
            const bool current = index && index->stamp == folderStamp(folder);
            if (!makeBundles(&failure) || !current) {
                *why = QString();  // an index that no longer describes the folder is made anew by its next reader
                return false;
            }
            QVariantMap applications = stored.value(kIndexApplicationsKey).toMap();  // checked: storedIndex
            QHash<QString, QString> byFolder;  // a bundle made again over an older one replaces its entry
            for (auto it = index->folders.cbegin(); it != index->folders.cend(); ++it)
                byFolder.insert(it.value(), it.key());
            for (const NewApplication& app : apps) {
                const QString name = app.name + QStringLiteral(".app");
                if (const QString earlier = byFolder.value(name); !earlier.isEmpty())
                    applications.remove(earlier);
                applications.insert(app.bundleIdentifier, name);
                byFolder.insert(name, app.bundleIdentifier);
            }
            stored.insert(kIndexApplicationsKey, applications);
            stored.insert(kIndexStampKey, folderStamp(folder));
            value = stored;
            return true;
        },
        &indexError);
    if (!made)
        makeBundles(&failure);  // the index cannot be changed: the apps are installed all the same
    if (!failure.isEmpty()) {
        *out = failure;
        return std::nullopt;
    }
    return paths;
}

} // namespace Simulated
