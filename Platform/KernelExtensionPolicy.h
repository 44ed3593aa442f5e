#pragma once

#include "PlatformError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// A kernel extension that waits for approval, as the kernel-extension policy hands it out: newly
// blocked, or an update of an extension that was allowed before. The caller sets `allowed` and
// hands the record back through KernelExtensionPolicy::update().
struct KernelExtensionPolicyItem {
    bool allowed = false;
    QString developerName;
    std::optional<QString> applicationPath;  // the application that carries the extension
    std::optional<QString> applicationName;
    QStringList bundleIdentifiers;
    bool pendingUpgrade = false;   // an update of an extension rather than a newly blocked one
    bool restartRequired = false;  // the extension takes effect only after a restart

    bool operator==(const KernelExtensionPolicyItem&) const = default;
};

// The kernel-extension policy: which kernel extensions wait for approval, what the security
// settings allow, and the approval of records. Every call may block on the policy daemon: call
// it off the GUI thread.
//
// Errors of update() (domain "KernelExtensionPolicy"):
//   -1 the policy could not store the records
//   -2 updates require authentication and the context has not passed it
class KernelExtensionPolicy {
public:
    static constexpr auto errorDomain = "KernelExtensionPolicy";
    enum ErrorCode { updateFailed = -1, authenticationRequired = -2 };

    virtual ~KernelExtensionPolicy() = default;

    // The records waiting for approval, in the policy's order; none when the policy has no list.
    virtual std::optional<QList<KernelExtensionPolicyItem>> pendingApprovals() const = 0;
    // Whether the security settings must be lowered (in the recovery environment) before any
    // kernel extension can load.
    virtual bool requiresSecurityDowngrade() const = 0;
    // Whether approved extensions wait for a restart to be installed.
    virtual bool requiresRebootForInstallation() const = 0;
    virtual bool requiresAdministratorToApproveUpdates() const = 0;
    // Whether update() takes only an external context that passed local authentication
    // (LocalAuthenticationContext::Policy::administratorAuthentication).
    virtual bool updatesRequireAuthentication() const = 0;

    // Stores the allowed flag of each record. The external context is the externalized form of a
    // local-authentication context (empty for none). Returns the error, or none on success.
    virtual std::optional<Error> update(const QList<KernelExtensionPolicyItem>& items,
                                        const QByteArray& externalContext) = 0;
};

} // namespace Platform
