#pragma once

#include "PlatformError.h"

#include <QFuture>

#include <optional>

namespace Platform {

// The search report of the user's cloud account, kept by the cloud-account services; its page is
// PlatformPages::kCloudSearchReport.
//
// Errors of the status query (domain "CloudSearchReport"):
//   1 unreachable: the account's services did not answer
class CloudSearchReport {
public:
    static constexpr auto errorDomain = "CloudSearchReport";
    enum ErrorCode { unreachable = 1 };

    enum class Status {
        hidden,      // the report is not offered to this account
        visibleOff,  // offered, not kept
        visibleOn,   // offered and kept
    };
    struct StatusResult {
        Status status = Status::hidden;  // when there is no error
        std::optional<Error> error;
    };

    virtual ~CloudSearchReport() = default;
    // Ends on a thread of the service.
    virtual QFuture<StatusResult> status() = 0;
};

} // namespace Platform
