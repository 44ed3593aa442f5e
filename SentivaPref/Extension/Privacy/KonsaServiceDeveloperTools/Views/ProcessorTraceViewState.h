#pragma once

#include "Privacy/KonsaServiceDeveloperTools/ProcessorTraceState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The state of the processor-trace section: the switch, which shows the requested buffer, and
// the restart alert. The switch's change handler runs after every change but the first display:
// a change that needs a restart asks for authorization, then for confirmation.
class ProcessorTraceViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ProcessorTraceState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool enabledStateRequested READ enabledStateRequested WRITE setEnabledStateRequested NOTIFY enabledStateRequestedChanged)
    Q_PROPERTY(bool showAlert READ showAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertConfirmationButtonTitle READ alertConfirmationButtonTitle NOTIFY showAlertChanged)
    Q_PROPERTY(bool showsRestartRow READ showsRestartRow NOTIFY restartRowChanged)
    Q_PROPERTY(QString restartRowLabel READ restartRowLabel NOTIFY restartRowChanged)

public:
    explicit ProcessorTraceViewState(QObject* parent = nullptr);

    ProcessorTraceState* state() const { return m_state; }
    // The first display: the switch takes the requested state, no handler runs.
    void setState(ProcessorTraceState* state);

    bool enabledStateRequested() const { return m_enabledStateRequested; }
    void setEnabledStateRequested(bool on);
    bool showAlert() const { return m_showAlert; }
    QString alertTitle() const { return m_alertTitle; }
    QString alertConfirmationButtonTitle() const { return m_alertConfirmationButtonTitle; }
    // While the requested buffer is not the one in effect: a row offering the restart.
    bool showsRestartRow() const;
    QString restartRowLabel() const;

    // The alert's buttons.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // The restart row's button.
    Q_INVOKABLE void restart();

signals:
    void stateChanged();
    void enabledStateRequestedChanged();
    void showAlertChanged();
    void restartRowChanged();

private:
    void enabledStateRequestedDidChange(bool on);
    void askToRestart(bool on);
    void presentAlert(bool on);
    void dismissAlert();

    QPointer<ProcessorTraceState> m_state;
    bool m_enabledStateRequested = false;
    bool m_showAlert = false;
    QString m_alertTitle;
    QString m_alertConfirmationButtonTitle;
};
