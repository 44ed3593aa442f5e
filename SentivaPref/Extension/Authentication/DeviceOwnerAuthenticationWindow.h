#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {
class LocalAuthenticationContext;
class Timer;
} // namespace Platform

// A period in which the device owner has proved it is them, for a page that offers what only the
// owner may take (a report's export). The page makes one when it is made and calls appear() when
// it is shown (DeviceOwnerAuthentication.qml does both): the first appearance asks the owner, with
// the reason; success opens the period, which ends `period` later (on the platform clock). A
// failed or cancelled authentication, and the end of the period, are final: only a new page asks
// again.
//
// New -> (appear) Asking -> (success) Authenticated -> (period ends) NotAuthenticated
//                        -> (failure) NotAuthenticated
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

    // Evaluates the device-owner policy with the reason on this window's context; success or
    // failure runs on the GUI thread, unless the window is gone by then.
    void authenticate(std::function<void()> success, std::function<void()> failure);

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
