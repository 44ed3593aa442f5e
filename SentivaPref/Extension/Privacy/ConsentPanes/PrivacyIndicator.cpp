/*
 * Reads a window server flag on a worker thread and shows its opposite as a switch. The
 * constructor starts the first read; a change goes through changeState, the authentication
 * callback and then write, which sets the switch from the value read back. Each asynchronous step
 * holds a QPointer and checks it before touching the object, which may be destroyed meanwhile.
 */
#include "PrivacyIndicator.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/WindowServer.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/SerialQueue.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

struct Reading {
    bool suppressionAllowed = false;
    bool suppressed = false;
};

} // namespace

PrivacyIndicator::PrivacyIndicator(QObject* parent)
    : QObject(parent)
{
    load();
}

QCoro::Task<> PrivacyIndicator::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("Privacy Indicators setting"));
    QPointer<PrivacyIndicator> self(this);
    QFuture<Reading> reading = QtConcurrent::run([windowServer = Platform::services().windowServer] {
        return Reading{windowServer->privacyIndicatorSuppressionAllowed() != 0,
                       windowServer->suppressPrivacyIndicatorOnExternalDisplays()};
    });
    const Reading read = co_await reading;
    if (!self)
        co_return;
    // The flag is inverted here: suppressed true gives state false. The members are set before
    // loadedChanged is emitted, because that signal also announces suppressionAllowed.
    setState(!read.suppressed);
    m_suppressionAllowed = read.suppressionAllowed;
    m_loaded = true;
    emit loadedChanged();
}

void PrivacyIndicator::changeState(bool state)
{
    if (state == m_state)
        return;
    // Kept for putting the switch back: going from false to true shows true at once, and a refusal
    // or an error returns it to false.
    const bool oldState = m_state;
    setState(state);
    QPointer<PrivacyIndicator> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, state, oldState](std::shared_ptr<Platform::Authorization> authorization,
                                std::optional<Platform::Error> error, QWindow*) {
            const bool authorized = authorization && !error;
            // The callback may come on another thread, so the object is checked and changed on the
            // GUI thread.
            Sentiva::runOnGuiThread([self, state, oldState, authorized] {
                if (!self)
                    return;
                if (authorized)
                    self->write(state);
                else
                    self->setState(oldState);  // nothing was written
            });
        });
}

QCoro::Task<> PrivacyIndicator::write(bool state)
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("Privacy Indicators setting"));
    QPointer<PrivacyIndicator> self(this);
    // One setting of the machine: its writes run in the order made, so the last choice is stored.
    QFuture<bool> writing = SerialQueue::of<PrivacyIndicator>().run([windowServer = Platform::services().windowServer, state] {
        if (!windowServer->setSuppressPrivacyIndicatorOnExternalDisplays(!state))
            qCWarning(lcSharedLog).noquote() << "The window server did not store the privacy indicator setting.";
        // Read back in the same queued job, so no other write of this queue comes between, and
        // after a failed write the switch returns to the value held.
        return windowServer->suppressPrivacyIndicatorOnExternalDisplays();
    });
    const bool suppressed = co_await writing;
    if (self)
        setState(!suppressed);  // what the window server holds
}

ServiceContentView PrivacyIndicator::toggleView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/PrivacyIndicatorToggle.qml")), nullptr};
}

void PrivacyIndicator::setState(bool state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}
