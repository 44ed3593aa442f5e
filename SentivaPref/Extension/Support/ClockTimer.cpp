/*
 * Keeps the wanted settings here and puts them into effect through a platform timer, created when
 * first started and replaced when interval or repeat changes.
 */
#include "ClockTimer.h"

#include "Platform/Clock.h"
#include "Platform/Platform.h"

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {}

ClockTimer::~ClockTimer() = default;

void ClockTimer::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    emit intervalChanged();
    remake();
}

void ClockTimer::setRepeat(bool repeat)
{
    if (m_repeat == repeat)
        return;
    m_repeat = repeat;
    emit repeatChanged();
    remake();
}

void ClockTimer::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
    if (running)
        start();
    else if (m_timer)
        m_timer->stop();
}

void ClockTimer::start()
{
    if (!m_timer)
        m_timer = Platform::clock().createTimer(std::chrono::milliseconds(qMax(m_interval, 0)), m_repeat, this,
                                                [this] { fire(); });
    m_timer->start();
}

void ClockTimer::remake()
{
    // The platform timer takes interval and repeat at creation, so a change needs a new one; while
    // running, the wait starts over.
    m_timer.reset();
    if (m_running)
        start();
}

void ClockTimer::fire()
{
    // A single shot clears running before triggered goes out, so a handler can set it to true and
    // start again.
    if (!m_repeat) {
        m_running = false;
        emit runningChanged();
    }
    emit triggered();
}
