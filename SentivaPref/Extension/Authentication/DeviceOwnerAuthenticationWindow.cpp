#include "DeviceOwnerAuthenticationWindow.h"

#include "Support/CurrentWindow.h"
#include "Support/GuiThread.h"
#include "Support/PaneSelection.h"

#include "Platform/Clock.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/Platform.h"

#include <QPointer>

DeviceOwnerAuthenticationWindow::DeviceOwnerAuthenticationWindow(QObject* parent)
    : QObject(parent), m_context(Platform::localAuthentication().createContext())
{
    // The host left the pane or revealed a place in it: the owner's prompt goes, answered as
    // cancelled, as when the page goes. The context serves the next evaluation.
    connect(&PaneSelection::shared(), &PaneSelection::promptsWithdrawn, this, [this] {
        if (m_context)
            m_context->invalidate();
    });
}

DeviceOwnerAuthenticationWindow::~DeviceOwnerAuthenticationWindow()
{
    // The page goes: the owner's prompt it put up goes with it, answered as cancelled.
    if (m_context)
        m_context->invalidate();
}

void DeviceOwnerAuthenticationWindow::setReason(const QString& reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    emit reasonChanged();
}

void DeviceOwnerAuthenticationWindow::appear()
{
    if (m_state != State::New)
        return;
    // Asking before the question goes out: the answer may come at once.
    setState(State::Asking);
    QPointer<DeviceOwnerAuthenticationWindow> self(this);
    authenticate(
        [self] {
            if (self && self->m_state == State::Asking)
                self->markAuthenticated();
        },
        [self] {
            if (self && self->m_state == State::Asking)
                self->setState(State::NotAuthenticated);
        });
}

void DeviceOwnerAuthenticationWindow::authenticate(std::function<void()> success, std::function<void()> failure)
{
    QPointer<DeviceOwnerAuthenticationWindow> self(this);
    // The reply comes on a thread of the authentication service. What went wrong is not looked at.
    m_context->evaluatePolicy(Platform::LocalAuthenticationContext::Policy::deviceOwnerAuthentication, m_reason,
                              currentWindow(this),
                              [self, success = std::move(success), failure = std::move(failure)](
                                  bool passed, std::optional<Platform::Error>) {
                                  Sentiva::runOnGuiThread([self, passed, success, failure] {
                                      if (!self)
                                          return;
                                      if (passed)
                                          success();
                                      else
                                          failure();
                                  });
                              });
}

QFuture<std::optional<Platform::Error>> DeviceOwnerAuthenticationWindow::authenticate()
{
    // The evaluation keeps the context alive until it answers, and always answers.
    return Platform::evaluatePolicy(m_context, Platform::LocalAuthenticationContext::Policy::deviceOwnerAuthentication,
                                    m_reason, currentWindow(this));
}

void DeviceOwnerAuthenticationWindow::markAuthenticated()
{
    // The period counts from this success.
    QPointer<DeviceOwnerAuthenticationWindow> self(this);
    m_timer = Platform::clock().createTimer(m_period, /*repeating*/ true, this, [self] {
        if (self)
            self->expire();
    });
    m_timer->start();
    setState(State::Authenticated);
}

void DeviceOwnerAuthenticationWindow::expire()
{
    if (m_state != State::Authenticated)
        return;
    // A context that passed would answer again without asking.
    m_context = Platform::localAuthentication().createContext();
    m_timer.reset();
    setState(State::NotAuthenticated);
}

void DeviceOwnerAuthenticationWindow::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}
