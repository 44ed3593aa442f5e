#pragma once

#include "PlatformError.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// A connection to the voice assistant's settings service. Requests answer once, later, on a
// worker thread of the service.
class VoiceAssistantSettingsConnection {
public:
    // Data-sharing statuses. Other values may appear; only optedIn means sharing.
    enum DataSharingStatus : int { undetermined = 0, optedIn = 1, optedOut = 2 };

    using StatusCompletion = std::function<void(int status, std::optional<Error> error)>;
    using Completion = std::function<void(std::optional<Error> error)>;

    virtual ~VoiceAssistantSettingsConnection() = default;
    virtual void getDataSharingStatus(StatusCompletion completion) = 0;
    // Stores the status. `source` and `reason` say who changed it and why; with
    // `propagateToHomeAccessories` the service passes it on to the home's accessories.
    virtual void setDataSharingStatus(int status, bool propagateToHomeAccessories, int source, const QString& reason,
                                      Completion completion) = 0;
};

// The voice assistant's settings service.
//
// Errors (domain "VoiceAssistantSettings"):
//   -1 unavailable: the settings cannot be read or stored
class VoiceAssistantSettings {
public:
    static constexpr auto errorDomain = "VoiceAssistantSettings";
    enum ErrorCode { unavailable = -1 };

    virtual ~VoiceAssistantSettings() = default;
    virtual std::shared_ptr<VoiceAssistantSettingsConnection> makeConnection() = 0;
};

} // namespace Platform
