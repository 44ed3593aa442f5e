/*
 * Ties one view to the shared dispatcher. Each emitted request reaches the host, which looks up
 * its window and passes the request back with itself as requestor; the dispatcher decides whether
 * this host runs it. Destruction ends the registration and any prompts still running for the host.
 */
#include "AuthenticationWindowHost.h"

#include "Support/CurrentWindow.h"
#include "Support/Logging.h"

AuthenticationWindowHost::AuthenticationWindowHost(QObject* parent) : QObject(parent), m_id(QUuid::createUuid())
{
    // The window is looked up anew for each request, as the view may have changed or lost its
    // window since construction.
    connect(&AuthenticationWindowDispatch::shared(), &AuthenticationWindowDispatch::authorizationRequested, this,
            [this](const AuthenticationWindowDispatch::Request& request) { perform(request, window()); });
}

AuthenticationWindowHost::~AuthenticationWindowHost()
{
    // A view that goes away without saying so must not keep running actions, nor prompts.
    if (AuthenticationWindowDispatch::shared().responderList().contains(m_id))
        unregisterHost();
    else
        withdraw();
}

void AuthenticationWindowHost::withdraw()
{
    AuthenticationWindowDispatch::shared().withdraw(*this);
}

QWindow* AuthenticationWindowHost::window() const
{
    return currentWindow(parent());
}

void AuthenticationWindowHost::registerHost()
{
    AuthenticationWindowDispatch::shared().registerHost(*this);
}

void AuthenticationWindowHost::unregisterHost()
{
    AuthenticationWindowDispatch::shared().unregisterHost(*this);
}

void AuthenticationWindowHost::perform(const AuthenticationWindowDispatch::Request& request, QWindow* window)
{
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        return;
    }
    AuthenticationWindowDispatch::shared().perform(request, window, *this);
}
