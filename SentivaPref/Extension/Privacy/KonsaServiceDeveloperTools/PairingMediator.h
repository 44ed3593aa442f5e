#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <memory>
#include <optional>

// What the code field reports when its last digit is typed: the code and the field.
struct PinEntry {
    QString pinEntered;
    QPointer<QObject> view;
};

// The one-shot continuation of a task waiting for a pairing code. Copies share one wait, which
// ends the first time any copy resumes it; every later resume does nothing. The task continues on
// the GUI thread's next turn, after the resuming call has returned.
class PairingContinuation {
public:
    struct Wait {
        std::coroutine_handle<> waiter;
        std::optional<PinEntry> result;
        bool resumed = false;
        // Set when the task's owner is gone: the task ends without touching it.
        bool abandoned = false;
    };

    explicit PairingContinuation(std::shared_ptr<Wait> wait) : m_wait(std::move(wait)) {}

    // Ends the wait with the entry, or with none. Returns whether this call ended it.
    bool resume(std::optional<PinEntry> result) const;
    bool isResumed() const { return m_wait->resumed; }

private:
    std::shared_ptr<Wait> m_wait;
};

// The awaitable side of a PairingContinuation: suspends until the wait is resumed (at once when
// it already was) and yields the entry or none.
class PairingCodeWait {
public:
    explicit PairingCodeWait(std::shared_ptr<PairingContinuation::Wait> wait) : m_wait(std::move(wait)) {}
    bool await_ready() const noexcept { return m_wait->resumed; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { m_wait->waiter = waiter; }
    std::optional<PinEntry> await_resume() const { return m_wait->result; }

private:
    std::shared_ptr<PairingContinuation::Wait> m_wait;
};

// The code field's delegate: hands the entered code to the pairing task that waits for it.
class PairingMediator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pairing task")
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY continuationChanged)

public:
    explicit PairingMediator(QObject* parent = nullptr);

    const std::optional<PairingContinuation>& continuation() const { return m_continuation; }
    void setContinuation(std::optional<PairingContinuation> continuation);
    bool isWaiting() const { return m_continuation.has_value(); }

    // The field's completion callback, when its last digit was typed: resumes the waiting task
    // with the field's text (none when the field reports no text) and lets go of it. Without a
    // waiting task it does nothing.
    Q_INVOKABLE void pinFieldViewTextDidComplete(QObject* pinFieldView);

signals:
    void continuationChanged();

private:
    std::optional<PairingContinuation> m_continuation;
};
