#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <deque>
#include <functional>
#include <memory>

namespace Simulated {

class SimulatedPasswordDialog;

// The password prompts of the simulated platform, at most one per window. A prompt is answered
// by the user in a real dialog, or, when a test queued answers (answerNextPrompt,
// cancelNextPrompt), by those answers without any window being shown. Lives on the GUI thread.
class SENTIVA_SIMULATED_EXPORT SimulatedPrompts final : public QObject {
    Q_OBJECT

public:
    // The owner's verdict on one try, once what was typed is checked: finished closes the prompt
    // and then runs `answer`, the owner's answer to whoever asked; otherwise the problem is shown
    // and the user may try again or cancel. A verdict is taken in only while its prompt stands:
    // once the prompt was withdrawn or cancelled (answered as cancelled), its verdict does
    // nothing and `answer` never runs.
    using Verdict = std::function<void(bool finished, const QString& problem, std::function<void()> answer)>;
    struct Request {
        QString title;
        QString message;
        bool showsUserName = true;
        QString userName;              // the name the prompt starts with
        bool userNameEditable = true;
        QString okTitle;               // empty: "OK"
        // The password is wiped after the call: keep a copySecret() of it if needed. Exactly one
        // call of the verdict per try, on the GUI thread, now or later; whatever the try grants
        // goes in its `answer`, never beside the verdict.
        std::function<void(const QString& userName, const QByteArray& password, Verdict verdict)> submit;
        std::function<void()> cancel;
        // Who asked, for withdrawTagged(); empty: no one in particular.
        QByteArray tag;
    };

    SimulatedPrompts() = default;
    ~SimulatedPrompts() override;

    // Starts a prompt over the window. False (and nothing started) when the window is null or a
    // prompt is already showing over it.
    bool begin(QWindow* window, Request request);
    // Starts a prompt of the system's own, over no window (application-modal). False (and nothing
    // started) when another such prompt is showing.
    bool beginFreeStanding(Request request);
    // Takes the prompt over the window away as if the user cancelled it, also while what was
    // typed is being checked (the check's verdict then goes nowhere).
    void withdraw(const QWindow* window);
    // Takes away the prompt begun with that (non-empty) tag, as withdraw() does.
    void withdrawTagged(const QByteArray& tag);
    // Whether a prompt is showing over the window (null: a free-standing prompt).
    bool isShowing(const QWindow* window) const;

    // Test controls. An answer goes to the oldest prompt waiting for one, now or when the next
    // prompt begins; a prompt begun while answers are queued never shows a window.
    void answerNextPrompt(const QString& userName, const QByteArray& password);
    void cancelNextPrompt();
    // While verdicts are held, a verdict given waits (what was typed checked, the prompt busy)
    // until releaseVerdicts(), which takes the waiting ones in at once, in the order given, as if
    // the checks answered just then; heldVerdicts() says how many wait.
    void holdVerdicts() { m_holdVerdicts = true; }
    void releaseVerdicts();
    int heldVerdicts() const { return int(m_heldVerdicts.size()); }
    // How many prompts were begun, and the title of the last one.
    int promptsBegun() const { return m_begun; }
    QString lastTitle() const { return m_lastTitle; }
    // The dialog showing over the window (null: the free-standing one), if a real one is shown.
    SimulatedPasswordDialog* dialog(const QWindow* window) const;

private:
    struct Answer {
        bool cancel = false;
        QString userName;
        QByteArray password;
    };
    struct Prompt {
        QPointer<QWindow> window;
        bool freeStanding = false;
        Request request;
        QPointer<SimulatedPasswordDialog> dialog;
        bool busy = false;

        bool isOver(const QWindow* over) const { return over ? window == over : freeStanding; }
    };

    void start(std::shared_ptr<Prompt> prompt);
    void scheduleAnswers();
    void applyAnswers();
    void submit(const std::shared_ptr<Prompt>& prompt, const QString& userName, const QByteArray& password);
    void takeIn(const std::weak_ptr<Prompt>& prompt, bool finished, const QString& problem,
                const std::function<void()>& answer);
    void cancel(const std::shared_ptr<Prompt>& prompt);
    void finish(const std::shared_ptr<Prompt>& prompt);
    void showDialog(const std::shared_ptr<Prompt>& prompt);
    void withdrawFirst(const std::function<bool(const Prompt&)>& which);

    QList<std::shared_ptr<Prompt>> m_prompts;
    std::deque<Answer> m_answers;
    bool m_answerScheduled = false;
    bool m_holdVerdicts = false;
    std::deque<std::function<void()>> m_heldVerdicts;
    int m_begun = 0;
    QString m_lastTitle;
};

} // namespace Simulated
