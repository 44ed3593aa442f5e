#pragma once

#include "KernelExtensionPolicy.h"
#include "PlatformError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace Platform {

// A system extension that waits for approval, as the extension-approval client hands it out. The
// caller sets `enabled` and hands the record back through ExtensionApprovalClient::update().
struct SystemExtensionPolicyItem {
    bool enabled = false;
    QString identifier;
    QString applicationName;
    QString developerName;
    std::optional<QUrl> containingApplicationURL;  // the application that carries the extension
    bool restartRequired = false;

    bool operator==(const SystemExtensionPolicyItem&) const = default;
};

// One record of the client's list: a system extension, or a kernel extension that the client
// reports as well.
using ExtensionApprovalRecord = std::variant<KernelExtensionPolicyItem, SystemExtensionPolicyItem>;

// The extension-approval client: the system extensions waiting for approval and their approval.
// Every call may block on the extensions daemon: call it off the GUI thread.
//
// Errors (domain "ExtensionApprovalClient"):
//   -1 the daemon's records could not be read or stored
class ExtensionApprovalClient {
public:
    static constexpr auto errorDomain = "ExtensionApprovalClient";
    enum ErrorCode { unavailable = -1 };

    virtual ~ExtensionApprovalClient() = default;

    // The records waiting for approval, in the daemon's order; none when the daemon gave no list.
    // What went wrong, if anything, goes to *error (the list may still be given).
    virtual std::optional<QList<ExtensionApprovalRecord>> listPendingApprovalExtensions(
        std::optional<Error>* error) const = 0;
    // Stores the enabled (system) or allowed (kernel) flag of each record. Returns the error, or
    // none on success.
    virtual std::optional<Error> update(const QList<ExtensionApprovalRecord>& records) = 0;
};

} // namespace Platform
