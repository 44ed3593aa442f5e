#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/ActionLog.h"

#include <QMutex>

#include <optional>

namespace Simulated {

// Records platform actions in the machine's actions.log, one line each: control characters and
// backslashes in an action are escaped, so that no path or name can add a line of its own. The
// observer and recorded() see the lines as written.
class SENTIVA_SIMULATED_EXPORT SimulatedActionLog final : public Platform::ActionLog {
public:
    explicit SimulatedActionLog(Machine machine) : m_machine(std::move(machine)) {}
    void record(const QString& action) override;
    QStringList recorded() const override;
    void setObserver(std::function<void(const QString&)> observer) override;
    // The first action since the last call that could not be written: "the action … could not be
    // recorded: REASON" (none when every action was written).
    std::optional<QString> takeUnrecorded();

private:
    Machine m_machine;
    mutable QMutex m_mutex;
    std::function<void(const QString&)> m_observer;
    std::optional<QString> m_unrecorded;
};

} // namespace Simulated
