#pragma once

#include "AuthorizationServices.h"
#include "PlatformError.h"

#include <optional>

namespace Platform {

// The diagnostics-submission library: whether this computer submits its diagnostics and usage
// data on its own, and whether it shares them with app developers. Answers come from the
// machine-wide preferences, where a configuration profile may force them.
class DiagnosticsSubmission {
public:
    virtual ~DiagnosticsSubmission() = default;
    virtual bool autoSubmitEnabled() const = 0;
    virtual bool appDeveloperSubmissionEnabled() const = 0;
};

// The administration library's machine-wide preference writer for the two settings above. A
// write needs an authorization that holds the right "system.preferences"; it may block on the
// preferences daemon, so call it off the GUI thread.
//
// Errors (domain "DiagnosticsPreferenceWriter"):
//   -1 not authorized: the authorization holds no right to change machine-wide preferences
//   -2 managed: a configuration profile forces the setting
//   -3 not written: the preferences could not be stored
class DiagnosticsPreferenceWriter {
public:
    static constexpr auto errorDomain = "DiagnosticsPreferenceWriter";
    enum ErrorCode { notAuthorized = -1, managed = -2, notWritten = -3 };
    static constexpr auto requiredRight = "system.preferences";

    virtual ~DiagnosticsPreferenceWriter() = default;
    // Each returns the error, or nothing when the value was stored.
    virtual std::optional<Error> setAutoSubmit(bool enabled, const Authorization& authorization) = 0;
    virtual std::optional<Error> setAppDeveloperSubmission(bool enabled, const Authorization& authorization) = 0;
};

} // namespace Platform
