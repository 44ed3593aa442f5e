#pragma once

#include "PlatformError.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

// The app-assessment service: whether downloaded apps are assessed before they open, which
// sources it lets through, and the last app or script it refused to open. The service runs in
// its own process: every call asks it, so call it off the GUI thread.
//
// Its control call takes an operation and answers a value, or an error (domain "Assessment").
class AssessmentService {
public:
    static constexpr auto errorDomain = "Assessment";
    enum ErrorCode { unreachable = -1 };

    // The operations of the control call.
    static inline const QString kStatus = QStringLiteral("ui-status");            // Boolean: assessment is on
    static inline const QString kDeveloperID = QStringLiteral("ui-get-devid");    // Boolean: identified developers allowed
    static inline const QString kVetted = QStringLiteral("ui-get-vetted");        // Boolean: vetted apps allowed
    static inline const QString kRecallReject = QStringLiteral("ui-recall-reject"); // dictionary: the last rejection

    // Posted on the system center when the last rejection changed.
    static inline const QString kRejectionChangedNotification =
        QStringLiteral("com.orvane.security.assessment.UIRecordRejectDidChangeNotification");

    // Keys of the rejection record. The record comes from another process: a key may be missing
    // or hold a value of another kind than the one named here.
    static inline const QString kTimestampKey = QStringLiteral("Timestamp");                        // date
    static inline const QString kBookmarkDataKey = QStringLiteral("BookmarkData");                  // data: the item
    static inline const QString kDirectApprovalKey = QStringLiteral("DirectApproval");              // Boolean
    static inline const QString kPromptTypeKey = QStringLiteral("PromptType");                      // number
    static inline const QString kPersistentIdentifierKey = QStringLiteral("PersistentIdentifier");  // data
    static inline const QString kAppBookmarkDataKey = QStringLiteral("AppBookmarkData");            // data: the host app
    static inline const QString kMalwareTypeKey = QStringLiteral("MalvexMalwareType");              // number
    // The prompt type of a refused script, and the malware type of an item with a weak signature.
    static constexpr int kScriptPromptType = 19;
    static constexpr int kWeakSignatureMalwareType = 4;

    template <typename T>
    struct Answer {
        std::optional<T> value;  // none: the call failed
        std::optional<Error> error;
        bool succeeded() const { return value.has_value(); }
    };

    virtual ~AssessmentService() = default;

    // "ui-status", "ui-get-devid", "ui-get-vetted".
    virtual Answer<bool> control(const QString& operation) const = 0;
    // "ui-recall-reject": the last rejection record; an empty record when there is none.
    virtual Answer<QVariantMap> recallReject() const = 0;
};

} // namespace Platform
