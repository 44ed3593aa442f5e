#pragma once

#include "Support/AlertDescription.h"
#include "Support/SerialQueue.h"
#include "Platform/KonsaService.h"

#include <QList>
#include <QString>

#include <optional>

// Consent writes for one app and service, and the prompt that offers to quit the app so that a
// change takes effect. A grant or revoke addresses the app by its bundle first and by its path
// as a fallback, then reaches every other stored record its row shows
// (KonsaRecord::authorizations()) under the service and subject it was stored with. A removal
// of a shown app removes exactly those records. The functions block on the consent database;
// callers hand a returned prompt to AlertManager.
namespace KonsaWrites {

using ShownRecords = QList<Platform::KonsaRecordPtr>;

// The pane's consent writes, one after another in the order the user made them, so that the
// last change made is the one stored.
SerialQueue& queue();

struct Outcome {
    bool succeeded = false;                   // the database took the change, for every record
    std::optional<AlertDescription> quitPrompt;  // prepared before the write, returned either way
};

// Grants or revokes. locNameKey is given only when the service prompts to quit running apps.
// The change fails when any record refuses it; the records after that one are left as they are.
Outcome setApplicationEnabled(const QString& konsaID, bool enabled, const QString& path,
                              const std::optional<QString>& locNameKey, const ShownRecords& shown = {});
// Removes the app's entry for the service (the shown records, each where it is stored, or the
// app's record by bundle, falling back to its path); true when every record of it was removed.
bool forgetApplication(const QString& konsaID, const QString& path, const ShownRecords& shown = {});
// The alert that tells the user an app's entry could not be removed. Reads the file system.
AlertDescription removalFailedAlert(const QString& path);
// The quit prompt when at least one instance of the app is running, else none.
std::optional<AlertDescription> quitRunningApplication(const QString& bundleIdentifier, bool enabled,
                                                       const QString& path, const QString& locNameKey);

} // namespace KonsaWrites
