#pragma once

#include "Platform/AuthorizationServices.h"
#include "Platform/PlatformError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AuthenticationWindowHost;

// Joins the models that need an administrator's authorization to the views that can present it.
// A model sends its action with performWithAuthentication(); every live AuthenticationWindowHost
// receives it, and only the most recently registered one runs it on its window. The action is
// called exactly once: with the authorization, or with an error (also when no host can run it).
// GUI thread only, except performWithAuthentication(), which may be called from any thread.
class AuthenticationWindowDispatch : public QObject {
    Q_OBJECT

public:
    using AuthorizedAction =
        std::function<void(std::shared_ptr<Platform::Authorization>, std::optional<Platform::Error>, QWindow*)>;

    // One sent action on its way to the hosts. Copies share it; it runs at most once.
    class Request {
    public:
        explicit Request(AuthorizedAction action);
        // Takes the action for running; false when a host already took it.
        bool claim() const;
        bool isClaimed() const;
        bool isSame(const Request& other) const { return m_state == other.m_state; }
        void run(std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error,
                 QWindow* window) const;

    private:
        struct State {
            AuthorizedAction action;
            bool claimed = false;
        };
        std::shared_ptr<State> m_state;
    };

    static AuthenticationWindowDispatch& shared();

    // The registered hosts' ids, in order of registration; the last one runs actions.
    const QList<QUuid>& responderList() const { return m_responderList; }

    void performWithAuthentication(AuthorizedAction action);
    // Adds the host at the end, unless it is listed already.
    void registerHost(const AuthenticationWindowHost& host);
    // Removes the host; a host that is not listed changes nothing.
    void unregisterHost(const AuthenticationWindowHost& host);
    // Runs the request on the window when the requestor is the most recently registered host.
    void perform(const Request& request, QWindow* window, const AuthenticationWindowHost& requestor);
    // The view of the host went, or the page that asked through it: the prompts of the requests
    // it runs are taken away, and each request is answered as the prompt's Cancel answers it.
    void withdraw(const AuthenticationWindowHost& host);

    // The printed form of a host in log lines.
    static QString describe(const QUuid& host);

signals:
    // Every action sent, to every host (the subject the hosts subscribe to).
    void authorizationRequested(const AuthenticationWindowDispatch::Request& request);

private:
    // The requests that hosts run, while their prompts are up.
    struct Running {
        QUuid host;
        Request request;
        QPointer<QWindow> window;
    };

    AuthenticationWindowDispatch() = default;
    void send(AuthorizedAction action);
    // Takes those prompts away, each request answered as cancelled, saying why.
    void withdrawWhere(const std::function<bool(const Running&)>& which, const QString& why);

    QList<QUuid> m_responderList;
    QList<Running> m_running;
};
