/*
 * Carries an action that needs an administrator's authorization to the one host that may prompt
 * for it, and sees that it gets an answer. A sent action is wrapped in a shared Request and
 * emitted to the hosts; each comes back through perform(), where only the last registered one can
 * claim it, and the prompt's answer then runs it. A request still unclaimed after the emit is
 * refused on the spot. Requests whose prompt is up are kept in a running list, so that those of a
 * host that goes can be cancelled.
 */
#include "AuthenticationWindowDispatch.h"

#include "Authentication.h"
#include "AuthenticationWindowHost.h"
#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>

AuthenticationWindowDispatch::Request::Request(AuthorizedAction action) : m_state(std::make_shared<State>())
{
    m_state->action = std::move(action);
}

bool AuthenticationWindowDispatch::Request::claim() const
{
    // The exchange hands back the old flag: the first call reads false and returns true, a second
    // reads true and returns false.
    return !std::exchange(m_state->claimed, true);
}

bool AuthenticationWindowDispatch::Request::isClaimed() const
{
    return m_state->claimed;
}

void AuthenticationWindowDispatch::Request::run(std::shared_ptr<Platform::Authorization> authorization,
                                                std::optional<Platform::Error> error, QWindow* window) const
{
    m_state->claimed = true;
    // The action is moved out before it is called, so when a withdrawal and the prompt's own
    // answer both arrive, the second finds null and does nothing.
    if (AuthorizedAction action = std::exchange(m_state->action, nullptr))
        action(std::move(authorization), std::move(error), window);
}

AuthenticationWindowDispatch& AuthenticationWindowDispatch::shared()
{
    static AuthenticationWindowDispatch* instance = [] {
        auto* dispatch = new AuthenticationWindowDispatch;
        // The first use may come from another thread, but the lists belong to the application's
        // thread; performWithAuthentication() compares against the thread set here.
        if (QCoreApplication::instance())
            dispatch->moveToThread(QCoreApplication::instance()->thread());
        return dispatch;
    }();
    return *instance;
}

QString AuthenticationWindowDispatch::describe(const QUuid& host)
{
    return QStringLiteral("AuthenticationWindowHost(id: %1)").arg(host.toString(QUuid::WithoutBraces));
}

void AuthenticationWindowDispatch::performWithAuthentication(AuthorizedAction action)
{
    qCInfo(lcSharedLog) << "";
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, action = std::move(action)]() mutable { send(std::move(action)); },
                                  Qt::QueuedConnection);
        return;
    }
    send(std::move(action));
}

void AuthenticationWindowDispatch::send(AuthorizedAction action)
{
    const Request request(std::move(action));
    // The hosts have to live on this thread: their slots then run inside the emit, and the test
    // below already sees whether one claimed the request. With queued delivery it would be refused
    // before a host saw it.
    emit authorizationRequested(request);
    // No host took it (none registered, none with a window, or the last registered one is gone):
    // answer it anyway, so that the caller can put its control back.
    if (!request.isClaimed()) {
        qCCritical(lcSharedLog).noquote() << "No view can present the authorization; it is refused.";
        request.run(nullptr,
                    Authentication::AuthenticationError::noWindowError(
                        QStringLiteral("No view is showing that can present the authorization.")),
                    nullptr);
    }
}

void AuthenticationWindowDispatch::registerHost(const AuthenticationWindowHost& host)
{
    qCInfo(lcSharedLog).noquote() << describe(host.id());
    // Registering again does not move a host: with A, B listed, a second call for A leaves B as
    // the one that runs actions.
    if (!m_responderList.contains(host.id()))
        m_responderList.append(host.id());
}

void AuthenticationWindowDispatch::unregisterHost(const AuthenticationWindowHost& host)
{
    qCInfo(lcSharedLog).noquote() << describe(host.id());
    m_responderList.removeAll(host.id());
    withdraw(host);
}

void AuthenticationWindowDispatch::withdraw(const AuthenticationWindowHost& host)
{
    withdrawWhere([&host](const Running& running) { return running.host == host.id(); },
                  QStringLiteral("The view that asked for the authorization went"));
}

void AuthenticationWindowDispatch::withdrawWhere(const std::function<bool(const Running&)>& which, const QString& why)
{
    // Matches leave m_running before any of them is answered, because an answer calls outside code
    // that may change the list.
    QList<Running> withdrawn;
    m_running.removeIf([&](const Running& running) {
        if (!which(running))
            return false;
        withdrawn.append(running);
        return true;
    });
    for (const Running& running : std::as_const(withdrawn)) {
        qCInfo(lcSharedLog).noquote() << why + QStringLiteral("; it is cancelled.");
        // The platform answers the prompt it takes away as cancelled; a prompt it no longer has
        // (its answer on the way) is answered here, and the platform's answer comes to nothing.
        if (running.window)
            Platform::administration().withdrawAuthentication(running.window->winId());
        running.request.run(nullptr, Authentication::withdrawn(why), running.window);
    }
}

void AuthenticationWindowDispatch::perform(const Request& request, QWindow* window,
                                           const AuthenticationWindowHost& requestor)
{
    QStringList hosts;
    for (const QUuid& id : std::as_const(m_responderList))
        hosts.append(describe(id));
    qCInfo(lcSharedLog).noquote() << QLatin1Char('[') + hosts.join(QStringLiteral(", ")) + QLatin1Char(']');
    // claim() is tested last because it marks the request as taken; a host that is not the last
    // one must return without touching it.
    if (m_responderList.isEmpty() || m_responderList.last() != requestor.id() || !request.claim())
        return;
    QPointer<QWindow> shownOn = window;
    // Listed before the prompt is asked for: an answer that came at once would otherwise find no
    // entry to remove and leave a stale one.
    m_running.append({requestor.id(), request, shownOn});
    Authentication::perform(window,
                            [this, request, shownOn](std::shared_ptr<Platform::Authorization> authorization,
                                                     std::optional<Platform::Error> error) {
                                m_running.removeIf([&](const Running& running) { return running.request.isSame(request); });
                                request.run(std::move(authorization), std::move(error), shownOn);
                            });
}
