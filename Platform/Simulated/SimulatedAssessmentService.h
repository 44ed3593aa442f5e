#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AssessmentService.h"

#include <QDateTime>
#include <QMutex>
#include <QHash>

#include <memory>
#include <optional>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

// The app assessment in assessment.plist: { "RestrictionLevel": integer, "LastRejection":
// dictionary }. The answers follow the restriction level (0 assessment off; 1 Bazari only; 3
// Bazari, identified developers and vetted apps; 3 without the file). The last rejection is kept
// as the record the service hands out.
class SENTIVA_SIMULATED_EXPORT SimulatedAssessmentService final : public Platform::AssessmentService {
public:
    // A rejection as the assessment daemon records it.
    struct Rejection {
        QString path;                       // the refused item
        bool script = false;
        bool directApproval = false;
        std::optional<QString> hostAppPath; // the app that tried to open it
        bool weakSignature = false;
        QDateTime timestamp;
    };

    SimulatedAssessmentService(const Machine& machine, std::shared_ptr<Platform::NotificationCenter> systemCenter);

    Answer<bool> control(const QString& operation) const override;
    Answer<QVariantMap> recallReject() const override;

    // The restriction level as stored (the default when the file cannot be read).
    int restrictionLevel() const;
    // Stores the level (0, 1 or 3); false with the reason otherwise.
    bool setRestrictionLevel(int level, QString* error);
    static bool isRestrictionLevel(int level);

    // What the daemon does when it refuses an item: keeps its record and posts the change.
    bool recordRejection(const Rejection& rejection, QString* error);
    // Forgets the last rejection and posts the change.
    bool clearRejection(QString* error);
    // Stores a record as it stands, as another process may have written it; posts nothing.
    bool storeRejectionRecord(const QVariantMap& record, QString* error);
    // The record kept, or none.
    std::optional<QVariantMap> lastRejectionRecord() const;
    const QString& stateFile() const { return m_file.path(); }

    // Test control: the next calls of that operation ("ui-status", …, "ui-recall-reject") fail.
    void failNextCall(const QString& operation, int times = 1);

    // The prompt type of a refused app.
    static constexpr int kAppPromptType = 1;
    static const QString kRestrictionLevelKey;
    static const QString kLastRejectionKey;

private:
    std::optional<Platform::Error> takeFailure(const QString& operation) const;

    StateFile m_file;
    std::shared_ptr<Platform::NotificationCenter> m_systemCenter;
    mutable QMutex m_mutex;
    mutable QHash<QString, int> m_failNext;  // operation -> calls left to fail
};

} // namespace Simulated
