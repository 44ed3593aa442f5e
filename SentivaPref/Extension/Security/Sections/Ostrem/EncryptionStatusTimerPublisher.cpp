/*
 * Runs a timer that ticks every three seconds and exists only while connected: connecting creates
 * and starts it, cancelling stops and destroys it, and repeating either call changes nothing and
 * emits nothing.
 */
#include "EncryptionStatusTimerPublisher.h"

#include "Platform/Clock.h"
#include "Platform/Platform.h"

EncryptionStatusTimerPublisher::EncryptionStatusTimerPublisher(QObject* parent) : QObject(parent) {}

EncryptionStatusTimerPublisher::~EncryptionStatusTimerPublisher() = default;

void EncryptionStatusTimerPublisher::connectTimer()
{
    if (m_timer)
        return;
    m_timer = Platform::clock().createTimer(kInterval, true, this, [this] { emit tick(); });
    m_timer->start();
    emit connectedChanged();
}

void EncryptionStatusTimerPublisher::cancel()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer.reset();
    emit connectedChanged();
}
