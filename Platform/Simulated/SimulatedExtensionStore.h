#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/ExtensionApprovalClient.h"
#include "Platform/KernelExtensionPolicy.h"

#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <optional>

namespace Simulated {

// The kernel- and system-extension records of the machine and the kernel-extension policy's
// settings, in extensions.plist (see README.md). Shared by the simulated kernel-extension policy
// and extension-approval client.
//
// A file that exists but cannot be read is never written: every change is refused until it is
// mended or removed. Writes are atomic and owner-only.
class SENTIVA_SIMULATED_EXPORT SimulatedExtensionStore {
public:
    struct PolicySettings {
        bool requiresSecurityDowngrade = false;
        bool requiresRebootForInstallation = false;
        bool requiresAdministratorToApproveUpdates = true;
        bool updatesRequireAuthentication = false;
        bool operator==(const PolicySettings&) const = default;
    };
    struct State {
        QList<Platform::KernelExtensionPolicyItem> kernel;
        QList<Platform::SystemExtensionPolicyItem> system;
        PolicySettings policy;
    };

    explicit SimulatedExtensionStore(Machine machine) : m_machine(std::move(machine)) {}
    ~SimulatedExtensionStore();
    SimulatedExtensionStore(const SimulatedExtensionStore&) = delete;
    SimulatedExtensionStore& operator=(const SimulatedExtensionStore&) = delete;

    QString file() const { return m_machine.path(QStringLiteral("extensions.plist")); }

    // The stored state (a machine without the file has no records and the default settings), or
    // none when the file cannot be read: the reason goes to *error, or to the log without one.
    std::optional<State> read(QString* error = nullptr) const;
    // Reads, lets the edit change the state, and writes it back, under one lock. The edit may
    // refuse (false, with its reason in *error): nothing is written then. Refused also when the
    // file cannot be read or written.
    bool change(const std::function<bool(State& state, QString* error)>& edit, QString* error = nullptr);

    // Approvals: each record of the list sets the flag of the stored record it names (a kernel
    // record by developer, bundle identifiers and application path; a system record by
    // identifier); records the store does not hold are passed over. Allowing a record that needs
    // a restart makes the policy require one.
    static void applyApprovals(State& state, const QList<Platform::ExtensionApprovalRecord>& records);

    // Test controls: while held, updates wait (on their own threads) until released.
    void holdUpdates();
    void releaseUpdates();
    // How many updates wait at the moment.
    int waitingUpdates() const;
    // Called by the services at the start of each update.
    void waitWhileHeld();

    // Whether a text may name a record: not empty (where required) and free of control characters.
    static bool isValidText(const QString& text);

private:
    std::optional<State> readLocked(QString* error) const;

    Machine m_machine;
    mutable QMutex m_mutex;
    mutable QMutex m_gateMutex;
    QWaitCondition m_released;
    bool m_held = false;
    int m_waiting = 0;
};

} // namespace Simulated
