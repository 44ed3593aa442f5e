#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>

class QWindow;

// The warning sheet shown before apps from anywhere are allowed. The bridge presents it on a
// window; the view that shows it (AnywhereWarningSheet.qml) attaches itself and answers with
// respond(). Tests queue the answers instead (answerNext) and no view is involved. Without a
// view on the window and without a queued answer the sheet is cancelled. GUI thread only.
class AnywhereWarningSheetPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("use the shared instance")
    // The view showing the sheet now, or none.
    Q_PROPERTY(QQuickItem* presentingView READ presentingView NOTIFY presentingViewChanged)

public:
    // The sheet's answers: its buttons' tags.
    enum Response { cancelResponse = -1000, allowFromAnywhereResponse = -1002 };
    Q_ENUM(Response)
    using Completion = std::function<void(int response)>;

    static AnywhereWarningSheetPresenter& shared();

    // Shows the sheet on the window; the completion runs once, later, on the GUI thread. A sheet
    // asked for while another one is showing is cancelled.
    void present(QWindow* window, Completion completion);

    QQuickItem* presentingView() const { return m_current ? m_current->view.data() : nullptr; }

    // The views that can show the sheet: the most recently attached one that is shown on the
    // window does.
    Q_INVOKABLE void attachView(QQuickItem* view);
    Q_INVOKABLE void detachView(QQuickItem* view);
    // The view's answers: its two buttons.
    Q_INVOKABLE void allowFromAnywhere() { respond(allowFromAnywhereResponse); }
    Q_INVOKABLE void cancel() { respond(cancelResponse); }
    void respond(int response);

    // Tests: the next sheets are answered with these, in order, without a view.
    void answerNext(Response response) { m_answers.push_back(response); }
    int sheetsPresented() const { return m_presented; }
    void resetForTesting();

signals:
    void presentingViewChanged();

private:
    AnywhereWarningSheetPresenter() = default;
    void answerLater(Completion completion, int response);

    struct Pending {
        QPointer<QQuickItem> view;
        Completion completion;
    };
    std::optional<Pending> m_current;
    std::deque<Response> m_answers;
    QList<QPointer<QQuickItem>> m_views;
    int m_presented = 0;
};
