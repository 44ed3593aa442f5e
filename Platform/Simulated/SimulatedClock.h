#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/Clock.h"

#include <QList>
#include <QMutex>

#include <memory>

namespace Simulated {

// The platform clock. In real mode timers are QTimers; in manual mode (tests) time stands
// still until advance() moves it, firing every timer that falls due on the way, in order.
class SENTIVA_SIMULATED_EXPORT SimulatedClock final : public Platform::Clock {
public:
    explicit SimulatedClock(bool manual);
    ~SimulatedClock() override;

    QDateTime now() const override;
    std::unique_ptr<Platform::Timer> createTimer(std::chrono::milliseconds interval, bool repeating,
                                                 QObject* context, std::function<void()> callback) override;
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback) override;

    bool isManual() const { return m_manual; }
    // Manual mode only: moves time forward and fires what falls due.
    void advance(std::chrono::milliseconds by);
    // Manual mode only: how long until each waiting timer falls due, soonest first.
    QList<std::chrono::milliseconds> waiting() const;

    struct State;

private:
    bool m_manual;
    std::shared_ptr<State> m_state;
};

} // namespace Simulated
