/*
 * Passes alerts one by one from a queue to the screen. enqueue reserves the id and calls
 * startNext, which makes the front operation the running one and publishes it in a later turn of
 * the event loop. A button dismisses the alert and calls its completion, which leads to finish;
 * that frees the id and starts the next alert. An alert dismissed without its completion would
 * therefore hold up those behind it.
 */
#include "AlertManager.h"

#include "Support/Localization.h"

#include <QCoreApplication>
#include <QThread>

AlertManager& AlertManager::shared()
{
    static AlertManager* instance = [] {
        auto* manager = new AlertManager;
        // The first caller may be on another thread. The manager must live on the application's
        // thread, because enqueue compares against it and queued calls run there.
        if (auto* app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

void AlertManager::enqueue(AlertDescription alert)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, alert = std::move(alert)]() mutable { enqueue(std::move(alert)); },
                                  Qt::QueuedConnection);
        return;
    }
    // The list holds ids, not titles. An id stays from here until finish, after which it can be
    // queued again.
    if (m_alertTitleList.contains(alert.id))
        return;
    m_alertTitleList.append(alert.id);
    m_queue.push_back(std::make_shared<Operation>(Operation{std::move(alert)}));
    startNext();
}

bool AlertManager::cancel(const QString& id)
{
    for (const auto& operation : m_queue) {
        if (operation->alert.id == id && !operation->cancelled) {
            // Only marked, not removed. With A on screen and B and C waiting, a cancelled B keeps
            // its id until A ends; then startNext finishes B unseen and goes on to C.
            operation->cancelled = true;
            startNext();
            return true;
        }
    }
    return false;
}

void AlertManager::withdraw(const QString& id)
{
    if (m_currentAlert && m_currentAlert->id == id) {
        pressCancel();
        return;
    }
    // Its turn has come but it is not published yet.
    if (m_running && m_running->alert.id == id) {
        // finish takes a reference and resets m_running, so it is given a copy that keeps the
        // operation alive.
        finish(std::shared_ptr<Operation>(m_running));
        return;
    }
    cancel(id);
}

void AlertManager::startNext()
{
    while (!m_running && !m_queue.empty()) {
        std::shared_ptr<Operation> operation = m_queue.front();
        m_queue.pop_front();
        // The completion is stored in the operation itself; a shared pointer captured there would
        // keep the operation alive for ever.
        std::weak_ptr<Operation> weak = operation;
        operation->alert.completionAction = [this, weak] {
            if (auto op = weak.lock())
                finish(op);
        };
        if (operation->cancelled) {
            finish(operation);
            continue;
        }
        m_running = operation;
        // Published in a later turn of the event loop, as a task would.
        QMetaObject::invokeMethod(
            this,
            [this, operation] {
                // withdraw may have finished this operation since the call was queued, and another
                // may be running by now.
                if (m_running != operation || operation->finished)
                    return;
                m_currentAlert = operation->alert;
                emit currentAlertChanged();
            },
            Qt::QueuedConnection);
    }
}

void AlertManager::finish(const std::shared_ptr<Operation>& operation)
{
    // A second call must not free the id, which a newer alert may have taken since.
    if (operation->finished)
        return;
    operation->finished = true;
    removeQueuedID(operation->alert.id);
    if (m_running == operation) {
        m_running.reset();
        startNext();
    }
}

void AlertManager::removeQueuedID(const QString& id)
{
    m_alertTitleList.removeAll(id);
}

void AlertManager::dismiss()
{
    if (!m_currentAlert)
        return;
    m_currentAlert.reset();
    emit currentAlertChanged();
}

void AlertManager::pressPrimary()
{
    if (!m_currentAlert)
        return;
    // Copied first, because dismiss destroys the current alert and its actions. The id is still
    // reserved while the primary action runs, so an alert it enqueues under the same id is
    // ignored.
    const AlertDescription alert = *m_currentAlert;
    dismiss();
    if (alert.primaryAction)
        alert.primaryAction();
    if (alert.completionAction)
        alert.completionAction();
}

void AlertManager::pressCancel()
{
    if (!m_currentAlert)
        return;
    const AlertDescription alert = *m_currentAlert;
    dismiss();
    if (alert.completionAction)
        alert.completionAction();
}

QString AlertManager::alertId() const
{
    return m_currentAlert ? m_currentAlert->id : QString();
}

QString AlertManager::title() const
{
    if (!m_currentAlert)
        return {};
    if (m_currentAlert->title)
        return localized(*m_currentAlert->title);
    return m_currentAlert->localizedTitle.value_or(QString());
}

QString AlertManager::message() const
{
    if (!m_currentAlert || !m_currentAlert->message)
        return {};
    return localized(*m_currentAlert->message);
}

QString AlertManager::primaryButtonText() const
{
    if (!m_currentAlert)
        return {};
    if (m_currentAlert->primaryButtonTitle)
        return localized(*m_currentAlert->primaryButtonTitle);
    //% "Restart App"
    return qtTrId("QUIT_APP");
}

bool AlertManager::cancelIsStandardButton() const
{
    // The primary title decides both buttons: with one, the other reads "Cancel"; without one, the
    // pair is "Restart App" and "Later".
    return m_currentAlert && m_currentAlert->primaryButtonTitle.has_value();
}

QString AlertManager::cancelButtonText() const
{
    if (!m_currentAlert)
        return {};
    if (cancelIsStandardButton())
        //% "Cancel"
        return qtTrId("CANCEL");
    //% "Later"
    return qtTrId("QUIT_LATER");
}

void AlertManager::resetForTesting()
{
    m_queue.clear();
    m_running.reset();
    m_alertTitleList.clear();
    dismiss();
}
