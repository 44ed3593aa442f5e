#include "SimulatedPasswordDialog.h"

#include "Platform/Secret.h"
#include "Platform/SheetLook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace Simulated {

SimulatedPasswordDialog::SimulatedPasswordDialog(QWindow* over, const QString& title, const QString& message,
                                                 bool showsUserName)
{
    setObjectName(QStringLiteral("passwordPrompt"));
    setWindowTitle(title);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("titleLabel"));
    heading->setWordWrap(true);
    heading->setProperty("heading", true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        auto* text = new QLabel(message, this);
        text->setWordWrap(true);
        layout->addWidget(text);
    }

    auto* form = new QFormLayout;
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("userNameField"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    if (showsUserName)
        form->addRow(tr("User Name:"), m_userName);
    else
        m_userName->hide();
    form->addRow(tr("Password:"), m_password);
    layout->addLayout(form);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setWordWrap(true);
    Platform::SheetLook::markProblem(m_problem);
    m_problem->hide();
    layout->addWidget(m_problem);

    // Cancel, then on the right the default button, as every sheet of the system keeps them.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &SimulatedPasswordDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, &SimulatedPasswordDialog::reject);
    connect(this, &QDialog::rejected, this, &SimulatedPasswordDialog::cancelled);

    // A fixed minimum size is a size hint some window systems cannot take (and warn about).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(layout->sizeHint().expandedTo(QSize(360, 0)));
    // In the look of the application it asks for, as its alerts are, over the window it asks for;
    // dressed before its window is made, which is made at its size.
    Platform::SheetLook::dressAlert(this, over);

    // Window-modal over the asking window, which need not be a widget; a prompt of the system's
    // own, over no window, holds the whole application.
    setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    winId();
    if (over && windowHandle())
        windowHandle()->setTransientParent(over);
    (showsUserName ? m_userName : m_password)->setFocus();
}

void SimulatedPasswordDialog::submit()
{
    QString typed = m_password->text();
    QByteArray password = typed.toUtf8();
    Platform::wipe(typed);
    m_password->clear();
    emit submitted(m_userName->text(), password);
    Platform::wipe(password);
}

void SimulatedPasswordDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void SimulatedPasswordDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_userName->setReadOnly(busy || !m_userNameEditable);
    m_password->setReadOnly(busy);
    m_ok->setEnabled(!busy);
}

void SimulatedPasswordDialog::setUserName(const QString& name, bool editable)
{
    m_userName->setText(name);
    m_userNameEditable = editable;
    m_userName->setReadOnly(!editable);
    if (!editable && !name.isEmpty())
        m_password->setFocus();
}

void SimulatedPasswordDialog::setOkTitle(const QString& title)
{
    m_ok->setText(title);
}

void SimulatedPasswordDialog::showProblem(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // As tall as its words now need, where it stands.
    Platform::SheetLook::dressAlert(this, nullptr);
    m_password->setFocus();
}

} // namespace Simulated
