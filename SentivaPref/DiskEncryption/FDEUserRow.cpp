/*
 * Shows one user of the users sheet and passes a click on the row's button to the engine. The
 * widget wraps a loaded form and looks up its parts by name, so a part may be missing and is
 * checked before use. setUser() fills in what belongs to the user, then refresh() derives the
 * warning, type, tick and button from hasPassword and the entered password. The row does not watch
 * its user: refresh() has to be called again after either of these changes, since setUser()
 * ignores the user it already has.
 */
#include "FDEUserRow.h"

#include "FDEUser.h"
#include "SheetForms.h"
#include "ZVFSController.h"
#include "Support/Localization.h"
#include "Platform/ImageDecoding.h"
#include "Platform/SheetLook.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

FDEUserRow* FDEUserRow::createFromInterfaceFile(QWidget* parent)
{
    QWidget* form = SheetForms::load(QStringLiteral("FDEUserRow.ui"), nullptr);
    if (!form)
        return nullptr;
    return new FDEUserRow(form, parent);
}

FDEUserRow::FDEUserRow(QWidget* form, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FDEUserRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form was loaded without a parent; from here on the row owns it and deletes it with
    // itself.
    form->setParent(this);
    form->setObjectName(QStringLiteral("FDEUserRowForm"));
    layout->addWidget(form);
    m_icon = form->findChild<QLabel*>(QStringLiteral("icon"));
    m_userNameField = form->findChild<QLabel*>(QStringLiteral("userNameField"));
    m_userTypeField = form->findChild<QLabel*>(QStringLiteral("userTypeField"));
    m_noPasswordWarningView = form->findChild<QLabel*>(QStringLiteral("noPasswordWarningView"));
    m_allGoodImage = form->findChild<QLabel*>(QStringLiteral("allGoodImage"));
    m_enabledUserButton = form->findChild<QPushButton*>(QStringLiteral("enabledUserButton"));
    if (m_noPasswordWarningView)
        m_noPasswordWarningView->setPixmap(QPixmap::fromImage(
            Platform::ImageDecoding::fromFile(bundleResourcePath(QStringLiteral("warning.triangle.png")))));
    if (m_enabledUserButton)
        connect(m_enabledUserButton, &QPushButton::clicked, this, &FDEUserRow::buttonClicked);
}

void FDEUserRow::setUser(std::shared_ptr<FDEUser> user)
{
    if (!user || user == m_user)
        return;
    m_user = std::move(user);
    if (m_userNameField)
        m_userNameField->setText(m_user->fullName());
    if (m_icon)
        m_icon->setPixmap(userImage(*m_user));
    // Only administrators get a text here; for others the field stays empty and refresh() hides
    // it.
    if (m_userTypeField)
        m_userTypeField->setText(m_user->isAdministrator() ? userTypeText(*m_user) : QString());
    refresh();
}

void FDEUserRow::refresh()
{
    if (!m_user)
        return;
    const bool entered = !m_user->clearTextPassword().isEmpty();
    if (m_noPasswordWarningView)
        m_noPasswordWarningView->setVisible(!m_user->hasPassword);
    if (m_userTypeField)
        m_userTypeField->setVisible(m_user->hasPassword && m_user->isAdministrator());
    if (m_allGoodImage)
        m_allGoodImage->setVisible(m_user->hasPassword && entered);
    if (!m_enabledUserButton)
        return;
    // This case is tested first, so a user with no password is offered Set Password even if one
    // was entered for them; the tick above likewise needs both.
    if (!m_user->hasPassword) {
        //% "Set Password…"
        m_enabledUserButton->setText(qtTrId("Set Password…"));
        //: Spoken name of a user's Set Password button; %1 is the user
        //% "Set Password for %1…"
        m_enabledUserButton->setAccessibleName(qtTrId("Set Password for %1…").arg(m_user->fullName()));
        m_enabledUserButton->show();
    } else if (entered) {
        m_enabledUserButton->hide();
    } else {
        //% "Enable User…"
        m_enabledUserButton->setText(qtTrId("Enable User…"));
        //: Spoken name of a user's Enable User button; %1 is the user
        //% "Enable %1…"
        m_enabledUserButton->setAccessibleName(qtTrId("Enable %1…").arg(m_user->fullName()));
        // An earlier refresh() may have hidden the button, when a password was entered and has
        // since been cleared.
        m_enabledUserButton->show();
    }
}

void FDEUserRow::buttonClicked()
{
    // The engine is held by a QPointer, which turns null when the engine is destroyed; a click
    // after that does nothing.
    if (!m_user || !m_engine)
        return;
    if (m_user->hasPassword)
        m_engine->enableUser(m_user);
    else
        m_engine->setPasswordForUser(m_user);
}

QPixmap FDEUserRow::userImage(const FDEUser& user)
{
    const QString path = user.picturePath();
    if (!path.isEmpty()) {
        QPixmap picture(path);
        if (!picture.isNull())
            return picture;
    }
    // The generic user picture: a head and shoulders on a grey disc.
    QPixmap generic(64, 64);
    generic.fill(Qt::transparent);
    QPainter painter(&generic);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Platform::SheetLook::kAvatarFace));
    painter.drawEllipse(0, 0, 64, 64);
    painter.setBrush(QColor(Platform::SheetLook::kAvatarMark));
    painter.drawEllipse(22, 12, 20, 20);
    // Angles are in sixteenths of a degree, so 180 * 16 is a half turn: the upper half of a 40 by
    // 40 circle with its top at y 36, cut flat at y 56 and centred under the head at x 32.
    painter.drawChord(12, 36, 40, 40, 0, 180 * 16);
    return generic;
}

QString FDEUserRow::userTypeText(const FDEUser& user)
{
    // This test comes first, so an administrator with managed settings is named Admin.
    if (user.isAdministrator()) {
        //% "Admin"
        return qtTrId("Admin");
    }
    if (user.hasMSXSettings()) {
        //% "Managed User"
        return qtTrId("Managed User");
    }
    //% "Standard User"
    return qtTrId("Standard User");
}
