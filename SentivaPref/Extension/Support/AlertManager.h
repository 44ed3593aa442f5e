#pragma once

#include "AlertDescription.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <memory>
#include <optional>

// Shows one alert at a time, in arrival order. An alert whose id is queued or on screen is
// ignored. All state lives on the GUI thread; enqueue may be called from any thread.
class AlertManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("use the shared instance")
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY currentAlertChanged)
    Q_PROPERTY(QString alertId READ alertId NOTIFY currentAlertChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentAlertChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentAlertChanged)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText NOTIFY currentAlertChanged)
    Q_PROPERTY(QString cancelButtonText READ cancelButtonText NOTIFY currentAlertChanged)
    Q_PROPERTY(bool cancelIsStandardButton READ cancelIsStandardButton NOTIFY currentAlertChanged)

public:
    static AlertManager& shared();

    void enqueue(AlertDescription alert);
    // Cancels a queued alert that is not on screen yet; it finishes without being shown.
    bool cancel(const QString& id);
    // Takes the alert away, queued or on screen, as its cancel button would: its primary action
    // does not run. For an alert that belongs to a view that went.
    void withdraw(const QString& id);

    const std::optional<AlertDescription>& currentAlert() const { return m_currentAlert; }
    QStringList alertTitleList() const { return m_alertTitleList; }

    // The presentation of the current alert.
    bool hasAlert() const { return m_currentAlert.has_value(); }
    QString alertId() const;
    QString title() const;
    QString message() const;
    QString primaryButtonText() const;
    QString cancelButtonText() const;
    bool cancelIsStandardButton() const;

    // The buttons of the presented alert: each runs its action, then the completion, and the
    // alert is dismissed.
    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void pressCancel();

    // Tests: forget every alert (the shared instance outlives a test's machine).
    void resetForTesting();

signals:
    void currentAlertChanged();

private:
    struct Operation {
        AlertDescription alert;
        bool cancelled = false;
        bool finished = false;
    };
    AlertManager() = default;
    void startNext();
    void finish(const std::shared_ptr<Operation>& operation);
    void removeQueuedID(const QString& id);
    void dismiss();

    QStringList m_alertTitleList;
    std::deque<std::shared_ptr<Operation>> m_queue;
    std::shared_ptr<Operation> m_running;
    std::optional<AlertDescription> m_currentAlert;
};
