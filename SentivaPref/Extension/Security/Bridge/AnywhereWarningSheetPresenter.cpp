/*
 * Takes a request for the warning sheet through one of three routes: a queued answer, a visible
 * attached view on the given window, or cancellation. Only the view route fills m_current, which
 * holds the completion until respond() takes it out. The other two post their answer to the event
 * loop, so present() returns before the completion runs.
 */
#include "AnywhereWarningSheetPresenter.h"

#include "Support/Logging.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>

AnywhereWarningSheetPresenter& AnywhereWarningSheetPresenter::shared()
{
    static AnywhereWarningSheetPresenter* instance = [] {
        auto* presenter = new AnywhereWarningSheetPresenter;
        if (QCoreApplication::instance())
            presenter->moveToThread(QCoreApplication::instance()->thread());
        return presenter;
    }();
    return *instance;
}

void AnywhereWarningSheetPresenter::answerLater(Completion completion, int response)
{
    QTimer::singleShot(0, this, [completion = std::move(completion), response] { completion(response); });
}

void AnywhereWarningSheetPresenter::present(QWindow* window, Completion completion)
{
    // Counts requests, including those cancelled below without a sheet being shown.
    ++m_presented;
    if (m_current) {
        qCWarning(lcSharedLog).noquote() << "A warning sheet is already showing; the new one is cancelled.";
        answerLater(std::move(completion), cancelResponse);
        return;
    }
    if (!m_answers.empty()) {
        const Response answer = m_answers.front();
        m_answers.pop_front();
        answerLater(std::move(completion), answer);
        return;
    }
    // Only a view on screen shows it: one whose page is covered or going would put the warning
    // up later, by itself.
    QQuickItem* shownIn = nullptr;
    // Walks backwards so the latest attachment wins: with A then B attached to the window and B
    // hidden, A is chosen. A null window matches no view.
    for (auto view = m_views.crbegin(); view != m_views.crend() && !shownIn; ++view) {
        if (*view && window && (*view)->window() == window && (*view)->isVisible())
            shownIn = *view;
    }
    if (!shownIn) {
        qCWarning(lcSharedLog).noquote() << "No view can show the warning sheet on that window; it is cancelled.";
        answerLater(std::move(completion), cancelResponse);
        return;
    }
    m_current = Pending{shownIn, std::move(completion)};
    emit presentingViewChanged();
}

void AnywhereWarningSheetPresenter::attachView(QQuickItem* view)
{
    m_views.removeAll(nullptr);
    if (!view || m_views.contains(view))
        return;
    m_views.append(view);
    // A view that goes away without detaching takes its sheet with it.
    connect(view, &QObject::destroyed, this, [this] {
        // QPointer is already null when destroyed() is emitted, so a null view here means the
        // sheet's own view died; the loss of another view leaves the sheet up.
        if (m_current && !m_current->view)
            respond(cancelResponse);
    });
}

void AnywhereWarningSheetPresenter::detachView(QQuickItem* view)
{
    m_views.removeAll(view);
    // The sheet goes away with the view that shows it.
    if (m_current && m_current->view == view)
        respond(cancelResponse);
}

void AnywhereWarningSheetPresenter::respond(int response)
{
    if (!m_current)
        return;
    // State is cleared before the completion runs, so the completion can call present() again, and
    // a second respond() finds nothing to answer.
    Completion completion = std::move(m_current->completion);
    m_current.reset();
    emit presentingViewChanged();
    completion(response);
}

void AnywhereWarningSheetPresenter::resetForTesting()
{
    m_answers.clear();
    m_current.reset();
    m_presented = 0;
}
