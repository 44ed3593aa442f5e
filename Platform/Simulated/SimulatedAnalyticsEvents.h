/*
 * Declares a recorder that keeps the analytics events it is sent in a state file and lists them
 * again as pairs of name and payload.
 */
#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AnalyticsEvents.h"

#include <QMutex>

namespace Simulated {

// Analytics events recorded in analyticsevents.plist: { "Events": [ { "Event", "Payload" } ] },
// oldest first, the last 200 kept.
class SENTIVA_SIMULATED_EXPORT SimulatedAnalyticsEvents final : public Platform::AnalyticsEvents {
public:
    struct Event {
        QString name;
        QVariantMap payload;
    };
    explicit SimulatedAnalyticsEvents(const Machine& machine)
        : m_file(machine.path(QStringLiteral("analyticsevents.plist")))
    {
    }
    // The function may be empty; the event is then recorded with an empty payload.
    void send(const QString& event, const std::function<QVariantMap()>& payload) override;
    QList<Event> events() const;
    const QString& stateFile() const { return m_file.path(); }

private:
    StateFile m_file;
    QMutex m_mutex;
};

} // namespace Simulated
