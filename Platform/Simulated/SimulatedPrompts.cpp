/*
 * Takes password prompts from their start to a single end. A dialog or a queued answer feeds
 * submit(), which marks the prompt busy and hands the try to the owner; the verdict comes back
 * through takeIn(), which closes the prompt or frees it for another try. A prompt stands as long
 * as it is in m_prompts: submit(), takeIn() and cancel() ignore one that has left it. finish()
 * takes it out before the owner's callbacks run, so these may begin a new prompt over the same
 * window.
 */
#include "SimulatedPrompts.h"

#include "SimulatedPasswordDialog.h"

#include "Platform/Secret.h"

#include <QApplication>
#include <QTimer>

namespace Simulated {

SimulatedPrompts::~SimulatedPrompts()
{
    for (Answer& answer : m_answers)
        Platform::wipe(answer.password);
    // Prompts still open end with the platform, without an answer.
    for (const auto& prompt : std::as_const(m_prompts)) {
        if (prompt->dialog) {
            // Disconnected first, so that no signal from the dialog's end reaches this object
            // while it is being destroyed.
            prompt->dialog->disconnect(this);
            delete prompt->dialog;
        }
    }
}

bool SimulatedPrompts::begin(QWindow* window, Request request)
{
    // Null has to be refused before isShowing(), which would take it as a question about
    // free-standing prompts.
    if (!window || isShowing(window))
        return false;
    auto prompt = std::make_shared<Prompt>();
    prompt->window = window;
    prompt->request = std::move(request);
    start(std::move(prompt));
    return true;
}

bool SimulatedPrompts::beginFreeStanding(Request request)
{
    if (isShowing(nullptr))
        return false;
    auto prompt = std::make_shared<Prompt>();
    prompt->freeStanding = true;
    prompt->request = std::move(request);
    start(std::move(prompt));
    return true;
}

void SimulatedPrompts::start(std::shared_ptr<Prompt> prompt)
{
    m_prompts.append(prompt);
    ++m_begun;
    m_lastTitle = prompt->request.title;
    // Decided once per prompt. If it begins with one queued answer and that proves wrong, it still
    // gets no dialog and waits for the next queued answer.
    if (m_answers.empty())
        showDialog(prompt);
    else
        scheduleAnswers();
}

bool SimulatedPrompts::isShowing(const QWindow* window) const
{
    return std::any_of(m_prompts.begin(), m_prompts.end(),
                       [window](const auto& prompt) { return prompt->isOver(window); });
}

void SimulatedPrompts::withdraw(const QWindow* window)
{
    // A null window would match a free-standing prompt in isOver().
    if (window)
        withdrawFirst([window](const Prompt& prompt) { return prompt.isOver(window); });
}

void SimulatedPrompts::withdrawTagged(const QByteArray& tag)
{
    if (!tag.isEmpty())
        withdrawFirst([&tag](const Prompt& prompt) { return prompt.request.tag == tag; });
}

void SimulatedPrompts::withdrawFirst(const std::function<bool(const Prompt&)>& which)
{
    const auto found = std::find_if(m_prompts.begin(), m_prompts.end(), [&](const auto& prompt) { return which(*prompt); });
    // Passes a copy of the pointer, because cancel() removes the list's own entry while still
    // using the prompt.
    if (found != m_prompts.end())
        cancel(std::shared_ptr<Prompt>(*found));
}

SimulatedPasswordDialog* SimulatedPrompts::dialog(const QWindow* window) const
{
    for (const auto& prompt : m_prompts) {
        if (prompt->isOver(window))
            return prompt->dialog;
    }
    return nullptr;
}

void SimulatedPrompts::showDialog(const std::shared_ptr<Prompt>& prompt)
{
    // Without a widget application there is no one to ask: the prompt is cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Put off a turn, so that the call that began the prompt returns before the owner's cancel
        // runs.
        QTimer::singleShot(0, this, [this, prompt] { cancel(prompt); });
        return;
    }
    auto* dialog = new SimulatedPasswordDialog(prompt->window, prompt->request.title, prompt->request.message,
                                               prompt->request.showsUserName);
    dialog->setUserName(prompt->request.userName, prompt->request.userNameEditable);
    if (!prompt->request.okTitle.isEmpty())
        dialog->setOkTitle(prompt->request.okTitle);
    prompt->dialog = dialog;
    // Weak, so that the dialog's connections do not keep a prompt alive after it has left the
    // list.
    std::weak_ptr<Prompt> weak = prompt;
    connect(dialog, &SimulatedPasswordDialog::submitted, this,
            [this, weak](const QString& userName, const QByteArray& password) {
                if (auto prompt = weak.lock())
                    submit(prompt, userName, password);
            });
    connect(dialog, &SimulatedPasswordDialog::cancelled, this, [this, weak] {
        if (auto prompt = weak.lock())
            cancel(prompt);
    });
    dialog->open();
}

void SimulatedPrompts::answerNextPrompt(const QString& userName, const QByteArray& password)
{
    m_answers.push_back({false, userName, Platform::copySecret(password)});
    scheduleAnswers();
}

void SimulatedPrompts::cancelNextPrompt()
{
    m_answers.push_back({true, {}, {}});
    scheduleAnswers();
}

void SimulatedPrompts::scheduleAnswers()
{
    // Three answers queued in one turn need only one run of applyAnswers(), which works through
    // them.
    if (m_answerScheduled)
        return;
    m_answerScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the run, or a prompt begun or freed during it could not schedule the next
        // one.
        m_answerScheduled = false;
        applyAnswers();
    });
}

void SimulatedPrompts::applyAnswers()
{
    while (!m_answers.empty()) {
        // Searched anew for each answer, since the one before may have closed a prompt or made it
        // busy. With none waiting, the remaining answers stay queued.
        const auto waiting = std::find_if(m_prompts.begin(), m_prompts.end(), [](const auto& p) { return !p->busy; });
        if (waiting == m_prompts.end())
            return;
        const std::shared_ptr<Prompt> prompt = *waiting;
        // Taken off the queue before it is used, so that a prompt begun by the owner's callbacks
        // sees only the answers still left.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        if (answer.cancel)
            cancel(prompt);
        else
            submit(prompt, answer.userName, answer.password);
        Platform::wipe(answer.password);
    }
}

void SimulatedPrompts::submit(const std::shared_ptr<Prompt>& prompt, const QString& userName,
                              const QByteArray& password)
{
    if (prompt->busy || !m_prompts.contains(prompt))
        return;
    // Set before the owner is called, because the verdict may come during that call and clear it
    // again; set afterwards, it would leave the prompt busy.
    prompt->busy = true;
    if (prompt->dialog)
        prompt->dialog->setBusy(true);
    std::weak_ptr<Prompt> weak = prompt;
    // Shared because a verdict can be copied: whichever copy is called first counts, and further
    // calls do nothing.
    auto given = std::make_shared<bool>(false);
    prompt->request.submit(userName, password, [this, weak, given](bool finished, const QString& problem,
                                                                   std::function<void()> answer) {
        if (std::exchange(*given, true))
            return;
        if (m_holdVerdicts) {
            m_heldVerdicts.push_back([this, weak, finished, problem, answer = std::move(answer)] {
                takeIn(weak, finished, problem, answer);
            });
            return;
        }
        takeIn(weak, finished, problem, answer);
    });
}

void SimulatedPrompts::releaseVerdicts()
{
    // Cleared first, so that a verdict given while the held ones run is taken in directly.
    m_holdVerdicts = false;
    while (!m_heldVerdicts.empty()) {
        const std::function<void()> verdict = std::move(m_heldVerdicts.front());
        m_heldVerdicts.pop_front();
        verdict();
    }
}

// The one place a verdict is taken in: a prompt that no longer stands was answered as cancelled
// when it went, and stays so; nothing of what the try would grant happens.
void SimulatedPrompts::takeIn(const std::weak_ptr<Prompt>& weak, bool finished, const QString& problem,
                              const std::function<void()>& answer)
{
    const std::shared_ptr<Prompt> prompt = weak.lock();
    if (!prompt || !m_prompts.contains(prompt))
        return;
    if (finished) {
        finish(prompt);
        if (answer)
            answer();
        return;
    }
    prompt->busy = false;
    if (prompt->dialog) {
        prompt->dialog->setBusy(false);
        prompt->dialog->showProblem(problem);
    }
    // With two answers queued and the first one's check still running, applyAnswers() stops at the
    // busy prompt; if that try fails, this gets the second one applied.
    if (!m_answers.empty())
        scheduleAnswers();
}

void SimulatedPrompts::cancel(const std::shared_ptr<Prompt>& prompt)
{
    if (!m_prompts.contains(prompt))
        return;
    const auto onCancel = prompt->request.cancel;
    finish(prompt);
    if (onCancel)
        onCancel();
}

void SimulatedPrompts::finish(const std::shared_ptr<Prompt>& prompt)
{
    m_prompts.removeOne(prompt);
    if (prompt->dialog) {
        // Disconnected before it is hidden, so that closing the dialog does not come back as a
        // cancel. It is deleted later because this may be running inside one of its own signals.
        prompt->dialog->disconnect(this);
        prompt->dialog->hide();
        prompt->dialog->deleteLater();
    }
}

} // namespace Simulated
