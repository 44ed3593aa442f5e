#pragma once

#include "PlatformError.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// The execution-policy service: which assessment policies may be chosen, and the user's leave
// for one item the assessment refused. The service runs in its own process: call it off the GUI
// thread. Errors have the domain "ExecutionPolicy".
class ExecutionPolicyService {
public:
    static constexpr auto errorDomain = "ExecutionPolicy";
    enum ErrorCode { refused = -1, unsupported = -2 };

    // The assessment policy that lets apps from anywhere open (assessment off).
    static constexpr int kAnywherePolicy = 2;

    virtual ~ExecutionPolicyService() = default;

    // Whether the policy with that code may be chosen on this computer.
    virtual bool canSelectPolicy(int policy, Error* error = nullptr) const = 0;

    // Records that the user means to open the item at the file URL, so that it opens next time.
    virtual bool addUserIntent(const QString& fileUrl, Error* error) = 0;

    // The override by persistent identifier is a later addition of the service: a version
    // without it answers false here, and addTarvikOverride() fails with `unsupported`.
    virtual bool offersTarvikOverrides() const = 0;
    // Lets the item with that persistent identifier run despite the assessment.
    virtual bool addTarvikOverride(const QByteArray& persistentIdentifier, Error* error) = 0;
};

} // namespace Platform
