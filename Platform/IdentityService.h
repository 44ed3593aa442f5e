#pragma once

#include <QByteArrayView>
#include <QString>

namespace Platform {

// The identity service's default authority: checks a user's password by the user's UUID.
class IdentityService {
public:
    virtual ~IdentityService() = default;
    // Whether the identity with that UUID authenticates with the password (a user without a
    // password authenticates with the empty one). Slow: never on the GUI thread.
    virtual bool authenticate(const QString& uuid, QByteArrayView password) const = 0;
};

} // namespace Platform
