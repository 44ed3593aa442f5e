#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/HardenedModeManager.h"

#include <QMutex>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class ActionLog;
class DeviceFacts;
class DirectoryService;
}

namespace Simulated {

// The hardened mode in hardenedmode.plist: { "Enabled": bool }; off without the file. The mode is
// that of the machine's start: read once, at the first question, so that a running pane sees a
// change made from outside at its next start.
//
// A request (setEnabled with a completion) is taken on a worker thread: refused while the user
// at the console is no administrator or while "RefuseRequests" is true; otherwise "Enabled"
// becomes the requested state (the mode of the next start), "Request" keeps the state and its
// "AllDevices" option, "RestartRequested" becomes true and "restart requested" is recorded in the
// action log. The computer is never restarted.
class SENTIVA_SIMULATED_EXPORT SimulatedHardenedModeManager final : public Platform::HardenedModeManager {
public:
    SimulatedHardenedModeManager(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions,
                                 std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                                 std::shared_ptr<Platform::DirectoryService> directory);
    ~SimulatedHardenedModeManager() override;

    bool enabled() const override;
    void setEnabled(bool enabled, const QVariantMap& options, Completion completion) override;

    // What the platform does at a start: turns the mode on or off (for this process at once) and
    // forgets a pending request.
    bool setEnabled(bool enabled, QString* error);
    // Whether requests are refused from now on (the machine's state, for every process).
    bool setRefusingRequests(bool refuse, QString* error);
    // The stored state: "mode: on|off", then the pending request and whether a restart was
    // requested, one line each; none when the file cannot be read.
    std::optional<QStringList> describe() const;

    // Test controls: the next request fails; requests wait until released (then run in order).
    void failNextRequest();
    void holdRequests();
    void releaseRequests();

    static const QString kEnabledKey, kRefuseRequestsKey, kRequestKey, kAllDevicesKey, kRestartRequestedKey;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    mutable QMutex m_mutex;
    mutable std::optional<bool> m_enabled;
};

} // namespace Simulated
