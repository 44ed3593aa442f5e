#pragma once

#include "PlatformError.h"

#include <QByteArray>
#include <QFuture>

#include <optional>

namespace Platform {

// The intelligence features' activity report. The store keeps the report for a duration the user
// chooses and hands the whole report out as JSON bytes.
//
// Errors of the export (domain "IntelligenceReport"):
//   1 unavailable: the report cannot be produced now
//   2 unreadable: the kept report cannot be read
class IntelligenceReportStore {
public:
    static constexpr auto errorDomain = "IntelligenceReport";
    enum ErrorCode { unavailable = 1, unreadable = 2 };

    struct ExportResult {
        QByteArray data;             // the report, when there is no error
        std::optional<Error> error;  // why there is no report
    };

    virtual ~IntelligenceReportStore() = default;

    // Seconds the report is kept; 0: no report is kept.
    virtual double duration() const = 0;
    // False when the duration could not be stored.
    virtual bool setDuration(double seconds) = 0;
    // The whole report; ends on a thread of the store.
    virtual QFuture<ExportResult> exportReport() = 0;
};

// Whether this device may use a feature, asked by the feature's domain number.
class EligibilityService {
public:
    // The intelligence report's domain, and the answer that makes a device eligible for it.
    static constexpr int intelligenceReportDomain = 122;
    static constexpr int eligibleAnswer = 4;

    struct Answer {
        int status = 0;  // 0: the query worked; anything else: it failed and `answer` means nothing
        int answer = 0;
    };

    virtual ~EligibilityService() = default;
    virtual Answer answer(int domain) const = 0;
};

} // namespace Platform
