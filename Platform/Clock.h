#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

// A timer driven by the platform clock. It fires on its context's thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The platform clock. Long timers go through it so that tests can advance time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // A stopped timer; start() arms it. The callback never runs after the timer or the
    // context is destroyed.
    virtual std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval, bool repeating,
                                               QObject* context, std::function<void()> callback) = 0;
    // A one-shot callback owned by the context.
    virtual void singleShot(std::chrono::milliseconds delay, QObject* context,
                            std::function<void()> callback) = 0;
};

} // namespace Platform
