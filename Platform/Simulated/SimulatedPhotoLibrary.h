#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/PhotoLibrary.h"

#include <QDateTime>
#include <QMutex>

#include <memory>

namespace Platform {
class ActionLog;
class NotificationCenter;
} // namespace Platform

namespace Simulated {

// The photo library's privacy interface over photospicker.plist: "Presentations", the picker
// log, an array of entries under the interface's keys. Entries are handed out as stored; a log
// that cannot be read is empty. A reset of an app's limited-library selection is recorded in the
// action log ("reset limited library selection of ID").
class SENTIVA_SIMULATED_EXPORT SimulatedPhotoLibrary final : public Platform::PhotoLibrary {
public:
    static const QString kPresentationsKey;

    SimulatedPhotoLibrary(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions,
                          std::shared_ptr<Platform::NotificationCenter> systemCenter);

    QList<QVariantMap> pickerPresentationLog() const override;
    const QString& stateFile() const;
    void resetLimitedLibrarySelection(const QString& applicationIdentifier, ResetCompletion completion) override;

    // What the photo picker does when an app presents it: appends an entry and announces it.
    // Returns why it could not.
    std::optional<QString> addPresentation(const QString& bundleIdentifier, const QDateTime& date, bool usesOptions);
    // Empties the log and announces it.
    std::optional<QString> clearPresentations();

    // Test control: the next reset fails.
    void failNextReset();

    // Letters, digits, '-' and '.', in dot-separated parts that are not empty.
    static bool isValidBundleIdentifier(const QString& text);

    struct Shared;

private:
    std::optional<QString> change(const std::function<void(QVariantList& entries)>& edit);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Platform::ActionLog> m_actions;
    std::shared_ptr<Platform::NotificationCenter> m_systemCenter;
};

} // namespace Simulated
