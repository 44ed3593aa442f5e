#pragma once

#include "Support/AlertDescription.h"

#include <QString>

#include <optional>

// Consent writes for one app and service, addressed by the app's bundle first and by its path
// as a fallback, and the prompt that offers to quit the app so that a change takes effect.
// The functions block on the consent database; callers hand a returned prompt to AlertManager.
namespace KonsaWrites {

struct Outcome {
    bool succeeded = false;                   // the database took the change
    std::optional<AlertDescription> quitPrompt;  // prepared before the write, returned either way
};

// Grants or revokes. locNameKey is given only when the service prompts to quit running apps.
Outcome setApplicationEnabled(const QString& konsaID, bool enabled, const QString& path,
                              const std::optional<QString>& locNameKey);
// Removes the app's entry for the service; true when removed.
bool forgetApplication(const QString& konsaID, const QString& path);
// The quit prompt when at least one instance of the app is running, else none.
std::optional<AlertDescription> quitRunningApplication(const QString& bundleIdentifier, bool enabled,
                                                       const QString& path, const QString& locNameKey);

} // namespace KonsaWrites
