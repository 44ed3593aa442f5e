#pragma once

#include "PlatformError.h"

#include <QString>

#include <optional>

namespace Platform {

// The protected cloud-storage identity library: the identities that let a cloud account unlock
// protected data, in sets made per person. Asks the cloud service: off the GUI thread.
class CloudIdentity {
public:
    // The service whose identity disk encryption takes.
    static inline const QString kDiskEncryptionService = QStringLiteral("com.orvane.cloudidentity.fde");

    struct IdentitySet {
        QString personID;
    };

    virtual ~CloudIdentity() = default;
    // Makes the identity set of the person. None with an error when the service refused; none
    // without one when it made nothing and said nothing.
    virtual std::optional<IdentitySet> createIdentitySet(const QString& personID, std::optional<Error>* error) = 0;
    // The set's current identity for a service; none with the error.
    virtual std::optional<QString> currentIdentity(const IdentitySet& set, const QString& service, Error* error) = 0;
};

} // namespace Platform
