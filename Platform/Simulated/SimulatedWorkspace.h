#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "Platform/ActionLog.h"
#include "Platform/Workspace.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>

namespace Simulated {

// Installed applications are bundles under Apps/; running applications are listed in
// running.plist. Quitting, opening and revealing are recorded in the action log. A bundle whose
// information cannot be read is left out of the installed apps (the failure is logged); a list of
// running apps that cannot be read counts as empty and refuses changes.
//
// Apps are found by bundle identifier through an index kept in the machine (applications.plist):
// installing an app adds it there, and the index holds the modification time of Apps/
// it describes. Only when the folder changed behind its back (a bundle made or removed another
// way) are the bundles' information files read again, without holding any lock of the workspace,
// and the index written anew.
class SENTIVA_SIMULATED_EXPORT SimulatedWorkspace final : public Platform::Workspace {
public:
    SimulatedWorkspace(Machine machine, std::shared_ptr<Platform::ActionLog> actions);

    QString applicationPath(const QString& bundleIdentifier) const override;
    QHash<QString, QString> applicationPaths(const QSet<QString>& bundleIdentifiers) const override;
    QList<Platform::RunningApplication> runningApplications(const QString& bundleIdentifier) const override;
    bool quitApplication(const Platform::RunningApplication& app) override;
    bool openApplication(const QString& path) override;
    bool activateApplication(const Platform::RunningApplication& app) override;
    void revealInFileBrowser(const QString& path) override;
    bool openUrl(const QString& url) override;
    void beep() override;
    void openHelpAnchor(const QString& anchor, const QString& book) override;

    QString displayName(const QString& path) const override;
    QString applicationsFolder() const override;
    std::optional<bool> isApplication(const QString& path) const override;
    bool isExecutableFile(const QString& path) const override;
    std::optional<QVariantMap> bundleInfo(const QString& path) const override;
    // The machine's system Library folder, when it has one.
    std::optional<QString> systemLibraryDirectory() const override;
    bool isReadableFile(const QString& path) const override;

    // What the machine's own tools do. Each fails with the reason: a bad identifier or name, an
    // app that is not installed, a file that cannot be read or written.
    // The new bundle's path, or empty.
    QString installApplication(const QString& bundleIdentifier, const QString& name, QString* error = nullptr);
    struct NewApplication {
        QString bundleIdentifier;
        QString name;
    };
    // Installs many apps with one change of the index; their paths in order, or none with the
    // reason (the apps made before a failure stay installed).
    std::optional<QStringList> installApplications(const QList<NewApplication>& apps, QString* error = nullptr);
    bool launchApplication(const QString& bundleIdentifier, QString* error = nullptr);
    bool openApplication(const QString& path, QString* error);
    QList<Platform::RunningApplication> allRunningApplications() const;
    std::optional<QList<Platform::RunningApplication>> readRunningApplications(QString* error) const;
    // bundle identifier -> path of every installed application, from the index; asked for the
    // reasons for the bundles left out (*problems), it reads every bundle instead.
    QHash<QString, QString> installedApplications(QStringList* problems = nullptr) const;

    // Test control: how many bundle information files the workspace has read on the
    // application's main (GUI) thread.
    quint64 infoReadsOnGuiThread() const { return m_guiThreadInfoReads.load(); }

    // Test control: no application opens the next URL.
    void failNextOpenUrl() { m_failNextOpenUrl = true; }
    // Test control: the file at the path, or every file under the folder at the path, reads as
    // unreadable (tests run as root, whom file permissions do not stop).
    void makeUnreadable(const QString& path);

private:
    struct Index {
        QHash<QString, QString> paths;  // bundle identifier -> path
        QStringList problems;
        QString failure;  // Apps/ could not be listed: nothing is known of its apps
    };
    Index index() const;
    // Reads every bundle's information file.
    Index scanApplications() const;
    std::optional<QVariantMap> readInfo(const QString& path, QString* error) const;
    void countInfoRead() const;
    static bool isGuiThread();
    bool updateRunning(const std::function<bool(QList<Platform::RunningApplication>&, QString*)>& change,
                       QString* error);

    Machine m_machine;
    std::shared_ptr<Platform::ActionLog> m_actions;
    StoreFile m_running;
    mutable StoreFile m_indexFile;  // written by lookups that had to read every bundle
    mutable QMutex m_mutex;
    mutable QMutex m_indexBuild;  // held by the one reader that builds the index
    mutable Index m_index;            // under m_mutex
    mutable qint64 m_indexStamp = -1;  // under m_mutex: the folder's time m_index describes; -1: none
    mutable std::atomic<quint64> m_guiThreadInfoReads = 0;
    std::atomic_bool m_failNextOpenUrl = false;
    QSet<QString> m_unreadable;  // under m_mutex
    mutable QString m_reportedFailure;  // under m_mutex: the listing failure last logged, said once
};

} // namespace Simulated
