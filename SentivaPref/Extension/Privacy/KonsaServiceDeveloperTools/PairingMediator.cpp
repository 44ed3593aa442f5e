/*
 * Carries the code from the entry field to the suspended pairing task. The mediator holds a
 * continuation until the field completes, then lets go of it and ends the shared wait, and the
 * coroutine resumes from the event loop.
 */
#include "PairingMediator.h"

#include <QCoreApplication>
#include <QVariant>

bool PairingContinuation::resume(std::optional<PinEntry> result) const
{
    if (m_wait->resumed)
        return false;
    // When no waiter is registered yet, this flag alone lets the later co_await pass without
    // suspending.
    m_wait->resumed = true;
    m_wait->result = std::move(result);
    if (const std::coroutine_handle<> waiter = std::exchange(m_wait->waiter, {})) {
        // The task goes on after the caller has returned, never inside it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    return true;
}

PairingMediator::PairingMediator(QObject* parent)
    : QObject(parent)
{
}

void PairingMediator::setContinuation(std::optional<PairingContinuation> continuation)
{
    const bool was = m_continuation.has_value();
    m_continuation = std::move(continuation);
    if (was != m_continuation.has_value())
        emit continuationChanged();
}

void PairingMediator::pinFieldViewTextDidComplete(QObject* pinFieldView)
{
    if (!m_continuation)
        return;
    // Emptied before the resume, so a second completion finds nothing to resume.
    const PairingContinuation continuation = *std::exchange(m_continuation, std::nullopt);
    emit continuationChanged();
    const QVariant text = pinFieldView ? pinFieldView->property("text") : QVariant();
    std::optional<PinEntry> entry;
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
        entry = PinEntry{text.toString(), pinFieldView};
    continuation.resume(std::move(entry));
}
