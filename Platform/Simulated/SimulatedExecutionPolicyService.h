#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/ExecutionPolicyService.h"

#include <QMutex>

#include <memory>

namespace Platform {
class ActionLog;
}

namespace Simulated {

// The execution policy in executionpolicy.plist: { "AnywhereSelectable": bool, "OffersOverrides":
// bool }, both true without the file. A user's intent and an override are recorded in the action
// log, never acted on.
class SENTIVA_SIMULATED_EXPORT SimulatedExecutionPolicyService final : public Platform::ExecutionPolicyService {
public:
    SimulatedExecutionPolicyService(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions);

    bool canSelectPolicy(int policy, Platform::Error* error = nullptr) const override;
    bool addUserIntent(const QString& fileUrl, Platform::Error* error) override;
    bool offersTarvikOverrides() const override;
    bool addTarvikOverride(const QByteArray& persistentIdentifier, Platform::Error* error) override;

    // What the machine's owner decides with the platform's tools.
    bool setAnywhereSelectable(bool selectable, QString* error);
    bool setOffersOverrides(bool offers, QString* error);

    // Test control: the next intent or override is refused.
    void failNextCall() { m_failNext = true; }

    static const QString kAnywhereSelectableKey;
    static const QString kOffersOverridesKey;

private:
    bool takeFailure(Platform::Error* error);

    StateFile m_file;
    std::shared_ptr<Platform::ActionLog> m_actions;
    QMutex m_mutex;
    bool m_failNext = false;
};

} // namespace Simulated
