/*
 * Turns the user's switch into a buffer request, either at once or after authentication, an alert
 * and a restart. The switch's setter compares the wanted value with the buffer in effect and picks
 * the road. On the longer road, the switch already shows the new value while the questions are
 * open, so a refusal or a cancellation has to set it back. The state object is supplied from
 * outside and may be null, in which case the switch still changes but no request is made.
 */
#include "ProcessorTraceViewState.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Privacy/KonsaServiceDeveloperTools/ProcessorTraceState.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"

ProcessorTraceViewState::ProcessorTraceViewState(QObject* parent)
    : QObject(parent)
{
}

void ProcessorTraceViewState::setState(ProcessorTraceState* state)
{
    if (m_state == state)
        return;
    // Without this, the earlier state would go on signalling changes of the restart row.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &ProcessorTraceState::requestedBufferSizeChanged, this, &ProcessorTraceViewState::restartRowChanged);
    const bool requested = m_state && m_state->requestedBufferSize() > 0;
    if (requested != m_enabledStateRequested) {
        // Written to the field and not through setEnabledStateRequested, because adopting a
        // state's value must not start a switch or ask for authentication.
        m_enabledStateRequested = requested;
        emit enabledStateRequestedChanged();
    }
    emit stateChanged();
    emit restartRowChanged();
}

void ProcessorTraceViewState::setEnabledStateRequested(bool on)
{
    // Only a real change goes on, so writing the current value again sends no second request.
    if (m_enabledStateRequested == on)
        return;
    m_enabledStateRequested = on;
    emit enabledStateRequestedChanged();
    emit restartRowChanged();
    enabledStateRequestedDidChange(on);
}

// A change that the buffer in effect already agrees with applies at once; any other takes a
// restart, after authorization and confirmation.
void ProcessorTraceViewState::enabledStateRequestedDidChange(bool on)
{
    if (!m_state)
        return;
    const qint64 allocated = m_state->allocatedBufferSize();
    // With 0 allocated, turning on needs a restart and turning off is immediate (0 < 1); with 4096
    // allocated it is the other way round.
    const bool immediate = on ? allocated != 0 : allocated < 1;
    if (immediate)
        m_state->setBufferEnabled(on);
    else
        askToRestart(on);
}

void ProcessorTraceViewState::askToRestart(bool on)
{
    QPointer<ProcessorTraceViewState> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, on](std::shared_ptr<Platform::Authorization>, std::optional<Platform::Error> error, QWindow*) {
            if (error)
                qCCritical(lcSharedLog).noquote() << QStringLiteral("Authentication error: ") + error->description();
            // The view state is touched only on the GUI thread, and the guarded pointer is tested
            // there because it may have been destroyed while authentication was open.
            Sentiva::runOnGuiThread([self, on, refused = error.has_value()] {
                if (!self)
                    return;
                if (refused)
                    self->setEnabledStateRequested(!on);  // back, by the immediate road
                else
                    self->presentAlert(on);
            });
        });
}

// The texts are set before showAlertChanged is emitted, so whoever reacts to the signal reads
// those for the right direction.
void ProcessorTraceViewState::presentAlert(bool on)
{
    if (on) {
        //: Alert title.
        //% "Turning on Processor Trace requires restart of your device."
        m_alertTitle = qtTrId("Turning on Processor Trace requires restart of your device.");
        //: Alert confirmation button.
        //% "Turn On & Restart"
        m_alertConfirmationButtonTitle = qtTrId("Turn On & Restart");
    } else {
        //: Alert title.
        //% "Turning off Processor Trace requires restart of your device."
        m_alertTitle = qtTrId("Turning off Processor Trace requires restart of your device.");
        //: Alert confirmation button.
        //% "Turn Off & Restart"
        m_alertConfirmationButtonTitle = qtTrId("Turn Off & Restart");
    }
    m_showAlert = true;
    emit showAlertChanged();
}

void ProcessorTraceViewState::dismissAlert()
{
    if (!m_showAlert)
        return;
    m_showAlert = false;
    emit showAlertChanged();
}

// Works only while the alert shows, so a second confirmation does nothing. The buffer request must
// precede the restart: both enter the state's serial queue, which keeps that order.
void ProcessorTraceViewState::confirm()
{
    if (!m_showAlert)
        return;
    dismissAlert();
    if (!m_state)
        return;
    m_state->setBufferEnabled(m_enabledStateRequested);
    m_state->restart();
}

void ProcessorTraceViewState::cancel()
{
    if (!m_showAlert)
        return;
    dismissAlert();
    // Going back returns to the value the buffer in effect agrees with, so the setter takes the
    // immediate road and raises no new alert.
    setEnabledStateRequested(!m_enabledStateRequested);
    if (m_state)
        m_state->setBufferEnabled(m_enabledStateRequested);
}

void ProcessorTraceViewState::restart()
{
    if (m_state)
        m_state->restart();
}

// Compares the buffer in effect with the requested one, so the row follows the service's reported
// size and not the switch alone.
bool ProcessorTraceViewState::showsRestartRow() const
{
    return m_state && !m_state->isBufferStateApplied();
}

// The wording follows the switch's position, not the buffer in effect.
QString ProcessorTraceViewState::restartRowLabel() const
{
    if (m_enabledStateRequested) {
        //% "Restart to activate Processor Trace"
        return qtTrId("Restart to activate Processor Trace");
    }
    //% "Restart to disable Processor Trace"
    return qtTrId("Restart to disable Processor Trace");
}
