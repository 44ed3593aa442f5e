#pragma once

#include "PlatformError.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// One domain of a file provider: a place whose files a provider app keeps (a cloud drive, a
// server share), named by the provider.
struct FileProviderDomain {
    QString identifier;
    QString displayName;  // the domain's full display name, as lists show it
    bool operator==(const FileProviderDomain&) const = default;
};

// The file-provider service: which domains the providers of the computer offer.
class FileProviderService {
public:
    // Domain identifier -> domain.
    using Domains = QHash<QString, FileProviderDomain>;
    // Told the current domains, or none with an error when they cannot be read. Called on any thread.
    using DomainsHandler = std::function<void(std::optional<Domains> domains, std::optional<Error> error)>;

    // What a running domain monitoring is known by; hand it back to end it.
    class MonitoringContext {
    public:
        virtual ~MonitoringContext() = default;
    };

    virtual ~FileProviderService() = default;

    // Calls the handler with the current domains, then again on each change, until monitoring
    // ends. Begin it on a thread with an event loop (the GUI thread); it returns at once.
    virtual std::shared_ptr<MonitoringContext> beginMonitoringDomains(DomainsHandler handler) = 0;
    // Ends the monitoring, on the thread that began it: once this returns the handler is not
    // called again.
    virtual void endMonitoringDomains(const std::shared_ptr<MonitoringContext>& context) = 0;
};

} // namespace Platform
