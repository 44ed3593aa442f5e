#pragma once

#include <QString>

namespace Platform {

// An error as platform services report it: a domain, a numeric code and a message. The code's
// meaning belongs to the domain (see each service's header).
struct Error {
    QString domain;
    int code = 0;
    QString message;

    // "<domain> (<code>): <message>", the printed form used in log lines.
    QString description() const
    {
        return QStringLiteral("%1 (%2): %3").arg(domain).arg(code).arg(message);
    }
    bool operator==(const Error&) const = default;
};

} // namespace Platform
