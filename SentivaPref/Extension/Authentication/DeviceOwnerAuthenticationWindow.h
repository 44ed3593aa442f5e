#pragma once

#include "Platform/PlatformError.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class LocalAuthenticationContext;
class Timer;
} // namespace Platform

// A period in which the device owner has proved it is them, for a page that offers what only the
// owner may take or change (a report's export, its duration). A page makes one when it is made.
//
// A page that asks once calls appear() when it is shown (DeviceOwnerAuthentication.qml does
// both): the first appearance asks the owner, with the reason; success opens the period, which
// ends `period` later (on the platform clock). A failed or cancelled authentication, and the end
// of the period, are final for it: only a new page asks again.
//
// New -> (appear) Asking -> (success) Authenticated -> (period ends) NotAuthenticated
//                        -> (failure) NotAuthenticated
//
// A page that asks on demand calls authenticate() before each change while not authenticated,
// and markAuthenticated() after a success: each success opens a new period from that moment.
// When a period ends the context is replaced, so the next evaluation asks the owner again.
class DeviceOwnerAuthenticationWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY stateChanged)
    Q_PROPERTY(bool firstAuthShown READ firstAuthShown NOTIFY stateChanged)

public:
    enum class State { New, Asking, Authenticated, NotAuthenticated };
    Q_ENUM(State)

    static constexpr std::chrono::seconds kDefaultPeriod{420};

    explicit DeviceOwnerAuthenticationWindow(QObject* parent = nullptr);
    ~DeviceOwnerAuthenticationWindow() override;

    const QString& reason() const { return m_reason; }
    void setReason(const QString& reason);
    std::chrono::milliseconds period() const { return m_period; }
    void setPeriod(std::chrono::milliseconds period) { m_period = period; }

    State state() const { return m_state; }
    bool authenticated() const { return m_state == State::Authenticated; }
    bool firstAuthShown() const { return m_state != State::New; }

    // The page is shown: the first time, the owner is asked.
    Q_INVOKABLE void appear();

    // Evaluates the device-owner policy with the reason on this window's context, the platform's
    // prompt over the window of the view that holds it (see currentWindow); success or failure
    // runs on the GUI thread, unless the window is gone by then.
    void authenticate(std::function<void()> success, std::function<void()> failure);
    // The same evaluation for a coroutine: none on success, else the error. Ends on a thread of
    // the authentication service.
    QFuture<std::optional<Platform::Error>> authenticate();
    // Opens a new period that ends `period` from now: the state becomes Authenticated.
    void markAuthenticated();

signals:
    void reasonChanged();
    void stateChanged();

private:
    void setState(State state);
    void expire();

    QString m_reason;
    State m_state = State::New;
    std::chrono::milliseconds m_period = kDefaultPeriod;
    std::shared_ptr<Platform::LocalAuthenticationContext> m_context;
    std::unique_ptr<Platform::Timer> m_timer;
};
