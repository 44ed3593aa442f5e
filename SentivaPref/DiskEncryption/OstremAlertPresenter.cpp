#include "OstremAlertPresenter.h"

#include "EngineWindows.h"
#include "OstremTexts.h"

#include "Support/CompletionAnswer.h"

#include "Platform/PlatformError.h"
#include "Platform/SheetLook.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorofuture.h>

OstremAlert OstremAlert::withOK(const QString& messageText, const QString& informativeText)
{
    //% "OK"
    return OstremAlert{messageText, informativeText, {qtTrId("OK")}};
}

OstremAlert OstremAlert::fromError(const Platform::Error& error)
{
    return withOK(error.message);
}

OstremAlertPresenter& OstremAlertPresenter::shared()
{
    static OstremAlertPresenter* instance = new OstremAlertPresenter;
    return *instance;
}

bool OstremAlertPresenter::beginSheet(const OstremAlert& alert, QWindow* window, Completion completion)
{
    if (!window)
        return false;
    show(alert, window, false, std::move(completion));
    return true;
}

QCoro::Task<int> OstremAlertPresenter::runModal(OstremAlert alert)
{
    CompletionAnswer<int> answer;
    show(alert, nullptr, true, answer.completion());
    co_await answer.finished();
    co_return answer.answer().value_or(dismissed);
}

int OstremAlertPresenter::cancelAnswer(const OstremAlert& alert)
{
    const qsizetype cancel = alert.buttons.indexOf(OstremTexts::cancelButton());
    if (cancel >= 0)
        return int(cancel);
    return alert.buttons.size() == 1 ? 0 : dismissed;
}

void OstremAlertPresenter::show(const OstremAlert& alert, QWindow* window, bool applicationModal, Completion completion)
{
    const int cancel = cancelAnswer(alert);
    if (!EngineWindows::shared().accepting()) {
        QTimer::singleShot(0, this, [completion = std::move(completion), cancel] { completion(cancel); });
        return;
    }
    m_shown.append(alert);
    emit alertShown();
    if (!m_answers.empty()) {
        const int button = m_answers.front();
        m_answers.pop_front();
        QTimer::singleShot(0, this, [completion = std::move(completion), button] { completion(button); });
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No widgets here (tests): the alert waits for respond().
        m_pending = std::move(completion);
        m_pendingCancel = cancel;
        EngineWindows::shared().add([this] { return bool(m_pending); }, [this] { respond(m_pendingCancel); });
        return;
    }
    auto* box = new QMessageBox;
    box->setObjectName(QStringLiteral("OstremAlert"));
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    // Names and the services' messages come from elsewhere: every text is shown as it stands,
    // never as markup with links.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Drawn in the pane's one order, whatever order the alert declares them in: other actions,
    // then Cancel, and on the right the default button (the first declared). The answer stays
    // the declared index.
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons) {
        auto* button = new QPushButton(title, box);
        button->setObjectName(title);
        buttons.append(button);
    }
    const auto isCancel = [](const QAbstractButton* button) { return button->text() == OstremTexts::cancelButton(); };
    QList<QAbstractButton*> drawn;
    for (QAbstractButton* button : buttons.mid(1))
        if (!isCancel(button))
            drawn.append(button);
    for (QAbstractButton* button : buttons.mid(1))
        if (isCancel(button))
            drawn.append(button);
    if (!buttons.isEmpty())
        drawn.append(buttons.first());
    for (QAbstractButton* button : std::as_const(drawn))
        box->addButton(button, QMessageBox::ActionRole);
    if (auto* defaultButton = buttons.isEmpty() ? nullptr : qobject_cast<QPushButton*>(buttons.first()))
        box->setDefaultButton(defaultButton);
    if (cancel != dismissed)
        box->setEscapeButton(buttons.at(cancel));
    // In the look's alert form, over the window it is for (an application-modal one: the window
    // whose action brought it).
    Platform::SheetLook::dressAlert(box, window);
    box->setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    if (window) {
        box->winId();
        if (box->windowHandle())
            box->windowHandle()->setTransientParent(window);
    }
    connect(box, &QMessageBox::finished, this, [box, buttons, completion = std::move(completion)] {
        // Closed without a click: as Escape answers.
        QAbstractButton* chosen = box->clickedButton() ? box->clickedButton() : box->escapeButton();
        const int button = int(buttons.indexOf(chosen));
        box->deleteLater();
        completion(button >= 0 ? button : dismissed);
    });
    box->open();
    // Closed as Escape closes it; an alert without a Cancel answers `dismissed`.
    EngineWindows::shared().add(box, [box = QPointer<QMessageBox>(box)] {
        if (box)
            box->close();
        if (box && box->isVisible())
            box->reject();
    });
}

void OstremAlertPresenter::respond(int button)
{
    if (Completion completion = std::exchange(m_pending, nullptr))
        completion(button);
}

void OstremAlertPresenter::resetForTesting()
{
    m_answers.clear();
    m_shown.clear();
    m_pending = nullptr;
    m_pendingCancel = dismissed;
}
