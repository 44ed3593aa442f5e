#pragma once

#include "PlatformError.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Platform {

// An authorization: the rights granted so far and the user who granted them. Services fill it;
// holders only read it. Safe to read from any thread.
class Authorization {
public:
    virtual ~Authorization() = default;
    virtual QStringList grantedRights() const = 0;
    // The user whose credentials granted the rights; empty while none is granted.
    virtual QString userName() const = 0;
    bool hasRight(const QString& right) const { return grantedRights().contains(right); }
};

// The platform's authorization services: authorization objects, and rights obtained for them
// with a user name and password.
//
// Errors (domain "AuthorizationServices"):
//   -1 denied: the credentials are wrong, or the user may not hold the rights
//   -2 internal: the authorization object does not come from these services
class AuthorizationServices {
public:
    static constexpr auto errorDomain = "AuthorizationServices";
    enum ErrorCode { denied = -1, internal = -2 };

    // Flags of copyRights.
    enum Flag {
        interactionAllowed = 1,  // not supported without a window: copyRights never prompts
        extendRights = 2,
    };

    virtual ~AuthorizationServices() = default;

    // A new authorization holding no right.
    virtual std::shared_ptr<Authorization> createAuthorization() = 0;
    // Obtains the rights for the authorization with the user name and password (both UTF-8).
    // Only administrators obtain rights. Verifies the password, so it is slow: never call it on
    // the GUI thread. Returns the error, or nothing when every right was granted.
    virtual std::optional<Error> copyRights(Authorization& authorization, const QStringList& rights,
                                            const QByteArray& userName, const QByteArray& password, int flags) = 0;

    // The authorization database's definition of the right ("shared": whether an authorization
    // of it serves later requests of the session, …), or none when the right is not defined.
    virtual std::optional<QVariantMap> rightDefinition(const QString& right) const = 0;
};

} // namespace Platform
