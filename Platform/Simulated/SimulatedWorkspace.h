#pragma once

#include "Machine.h"
#include "StoreFile.h"
#include "Platform/ActionLog.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>

namespace Simulated {

// Installed applications are bundles under Applications/; running applications are listed in
// running.plist. Quitting, opening and revealing are recorded in the action log. A bundle whose
// information cannot be read is left out of the installed apps (the failure is logged); a list of
// running apps that cannot be read counts as empty and refuses changes.
class SimulatedWorkspace final : public Platform::Workspace {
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
    bool launchApplication(const QString& bundleIdentifier, QString* error = nullptr);
    bool openApplication(const QString& path, QString* error);
    QList<Platform::RunningApplication> allRunningApplications() const;
    std::optional<QList<Platform::RunningApplication>> readRunningApplications(QString* error) const;
    // bundle identifier -> path of every installed application; with the reasons for the
    // bundles left out in *problems.
    QHash<QString, QString> installedApplications(QStringList* problems = nullptr) const;

    // Test control: no application opens the next URL.
    void failNextOpenUrl() { m_failNextOpenUrl = true; }
    // Test control: the file at the path, or every file under the folder at the path, reads as
    // unreadable (tests run as root, whom file permissions do not stop).
    void makeUnreadable(const QString& path);

private:
    bool updateRunning(const std::function<bool(QList<Platform::RunningApplication>&, QString*)>& change,
                       QString* error);

    Machine m_machine;
    std::shared_ptr<Platform::ActionLog> m_actions;
    StoreFile m_running;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_index;  // bundle identifier -> path
    mutable QStringList m_indexProblems;
    mutable QDateTime m_indexStamp;
    std::atomic_bool m_failNextOpenUrl = false;
    QSet<QString> m_unreadable;  // under m_mutex
};

} // namespace Simulated
