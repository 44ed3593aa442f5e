#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>

class QWindow;

namespace Platform {
struct Error;
}

// An alert of the disk-encryption subsystem: its message, its informative text and its buttons,
// first to last. Every text is shown as plain text.
struct OstremAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    bool operator==(const OstremAlert&) const = default;

    // An alert that tells a platform error, with the one button "OK".
    static OstremAlert fromError(const Platform::Error& error);
    // An alert with the one button "OK".
    static OstremAlert withOK(const QString& messageText, const QString& informativeText = QString());
};

// Shows the disk-encryption alerts: as sheets, window-modal over the pane's window, or
// application-modal and awaited. Answers are the index of the button chosen (0 for the first).
// Escape, closing the alert, and the page going away answer as its "Cancel" button (the one
// button of an alert that has one; `dismissed` for any other alert); an alert asked for while the
// page is away is not shown and answered so, a turn later. Tests queue the answers (answerNext),
// or answer the alert showing (respond); no widget is made for them. GUI thread only.
class OstremAlertPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr int dismissed = -1;
    using Completion = std::function<void(int button)>;

    static OstremAlertPresenter& shared();

    // Shows the alert as a sheet on the window; the completion runs once, later. Without a window
    // nothing is shown, the completion is dropped and the answer is false.
    bool beginSheet(const OstremAlert& alert, QWindow* window, Completion completion);
    // Shows the alert application-modal and answers the button chosen.
    QCoro::Task<int> runModal(OstremAlert alert);
    // What Escape answers on the alert.
    static int cancelAnswer(const OstremAlert& alert);

    // Tests: the next alerts are answered with these, in order, after a turn of the event loop.
    void answerNext(int button) { m_answers.push_back(button); }
    // Tests: answers the alert showing (one shown while no answer was queued).
    void respond(int button);
    // Every alert shown, oldest first.
    const QList<OstremAlert>& shownAlerts() const { return m_shown; }
    bool isShowing() const { return bool(m_pending); }
    void resetForTesting();

signals:
    void alertShown();

private:
    OstremAlertPresenter() = default;
    void show(const OstremAlert& alert, QWindow* window, bool applicationModal, Completion completion);

    std::deque<int> m_answers;
    QList<OstremAlert> m_shown;
    Completion m_pending;  // the alert showing with no widget, waiting for respond()
    int m_pendingCancel = dismissed;
};
