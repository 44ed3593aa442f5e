#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace Platform {

// The diagnostics message log: structured messages for the platform's diagnostics, each with a
// domain, a level and key/value pairs in the order given. Writing never blocks for long and
// never fails the caller: a message that cannot be kept is lost.
class DiagnosticMessages {
public:
    using Pairs = QList<std::pair<QString, QString>>;

    virtual ~DiagnosticMessages() = default;

    virtual void log(const QString& domain, int level, const Pairs& pairs) = 0;
};

} // namespace Platform
