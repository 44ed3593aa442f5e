#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/VoiceAssistantSettings.h"

#include <QMutex>
#include <QVariantMap>

#include <memory>

namespace Simulated {

// The voice assistant's settings in assistant.plist: "DataSharingStatus" (integer; missing
// means undetermined) and, of the last change, "PropagateToHomeAccessories", "ChangeSource" and
// "ChangeReason". Connections answer on the global thread pool.
class SENTIVA_SIMULATED_EXPORT SimulatedVoiceAssistantSettings final : public Platform::VoiceAssistantSettings {
public:
    static const QString kStatusKey;
    static const QString kPropagateKey;
    static const QString kSourceKey;
    static const QString kReasonKey;

    explicit SimulatedVoiceAssistantSettings(const Machine& machine);
    std::shared_ptr<Platform::VoiceAssistantSettingsConnection> makeConnection() override;

    // What the assistant's own tools do: the stored state, and storing a status (none when the
    // state cannot be read; false, with the reason, when it cannot be stored).
    std::optional<QVariantMap> state() const;
    bool storeStatus(int status, QString* error = nullptr);

    // Test controls: the next request fails; how many statuses connections stored.
    void failNextRequest();
    int writeCount() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace Simulated
