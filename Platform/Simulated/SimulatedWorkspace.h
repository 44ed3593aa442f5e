#pragma once

#include "Machine.h"
#include "Platform/ActionLog.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>

namespace Simulated {

// Installed applications are bundles under Applications/; running applications are listed in
// running.plist. Quitting, opening and revealing are recorded in the action log.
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

    // What the machine's own tools do.
    QString installApplication(const QString& bundleIdentifier, const QString& name);
    bool launchApplication(const QString& bundleIdentifier);
    QList<Platform::RunningApplication> allRunningApplications() const;
    // bundle identifier -> path of every installed application
    QHash<QString, QString> installedApplications() const;

    // Test control: no application opens the next URL.
    void failNextOpenUrl() { m_failNextOpenUrl = true; }

private:
    QList<Platform::RunningApplication> readRunning() const;
    bool writeRunning(const QList<Platform::RunningApplication>& apps);

    Machine m_machine;
    std::shared_ptr<Platform::ActionLog> m_actions;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_index;  // bundle identifier -> path
    mutable QDateTime m_indexStamp;
    std::atomic_bool m_failNextOpenUrl = false;
};

} // namespace Simulated
