#pragma once

#include <QCoreApplication>
#include <QThread>

namespace Sentiva {

// Runs the step on the GUI thread: at once when called there, else queued to it. For answers
// that may arrive on any thread (authorization, platform callbacks) and touch models.
template <typename Step>
void runOnGuiThread(Step step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        step();
    else
        QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

} // namespace Sentiva
