#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/DiagnosticMessages.h"

#include <QMutex>

namespace Simulated {

// The diagnostics message log in diagnostics.log, owner-only: one message a line, as a JSON
// object { "domain": text, "level": number, "pairs": [ [key, value], … ] }.
class SENTIVA_SIMULATED_EXPORT SimulatedDiagnosticMessages final : public Platform::DiagnosticMessages {
public:
    struct Message {
        QString domain;
        int level = 0;
        Pairs pairs;
        bool operator==(const Message&) const = default;
    };

    explicit SimulatedDiagnosticMessages(const Machine& machine);

    void log(const QString& domain, int level, const Pairs& pairs) override;

    // The messages logged on this machine, oldest first (lines that are no message are skipped).
    QList<Message> messages() const;

private:
    QString m_path;
    mutable QMutex m_mutex;
};

} // namespace Simulated
