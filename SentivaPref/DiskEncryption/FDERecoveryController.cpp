#include "FDERecoveryController.h"

#include "Support/PreferenceValue.h"

#include "FDEMultiUserTableDatasource.h"
#include "SheetForms.h"
#include "ZVFSController.h"
#include "Support/Logging.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/SheetLook.h"
#include "Platform/Workspace.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr int kFadeMilliseconds = 250;

QString continueTitle()
{
    //% "Continue"
    return qtTrId("Continue");
}

} // namespace

const QString FDERecoveryController::kHelpBook = QStringLiteral("com.orvane.zemvar.help");
const QString FDERecoveryController::kOptionsHelpAnchor = QStringLiteral("sentiva-fde-recovery-options");
const QString FDERecoveryController::kHelpAnchor = QStringLiteral("sentiva-fde-recovery");

FDERecoveryController::FDERecoveryController()
{
    QDialog* sheet = SheetForms::loadSheet(QStringLiteral("FDERecovery.ui"), nullptr);
    if (!sheet)
        return;
    auto find = [sheet]<typename T>(T*& field, const char* name) {
        field = sheet->findChild<T*>(QLatin1String(name));
        return field != nullptr;
    };
    QRadioButton* row0 = nullptr;
    QRadioButton* row1 = nullptr;
    QLabel* keyTitle = nullptr;
    QLabel* institutionalTitle = nullptr;
    QLabel* usersMessage = nullptr;
    const bool complete = find(m_currentFDESheetViewContainer, "currentFDESheetViewContainer")
        && find(m_continueButton, "continueButton") && find(m_cancelButton, "cancelButton")
        && find(m_backButton, "backButton") && find(m_helpButton, "helpButton") && find(m_spinner, "spinner")
        && find(m_recoveryKeyView, "recoveryKeyView") && find(m_recoveryKeyText, "recoveryKeyText")
        && find(keyTitle, "recoveryKeyViewTitle") && find(m_institutionalRecoveryKeyView, "institutionalRecoveryKeyView")
        && find(institutionalTitle, "institutionalRecoveryKeyViewTitle")
        && find(m_recoveryRadioButtonsView, "recoveryRadioButtonsView")
        && find(m_recoveryRadioButtonsViewTitle, "recoveryRadioButtonsViewTitle")
        && find(m_recoveryRadioButtonsViewBody, "recoveryRadioButtonsViewBody")
        && find(m_recoveryRadioButtonsViewMatrix, "recoveryRadioButtonsViewMatrix")
        && find(row0, "recoveryRadioButtonsViewRow0") && find(row1, "recoveryRadioButtonsViewRow1")
        && find(m_multiUsersView, "multiUsersView") && find(m_multiUsersTableView, "multiUsersTableView")
        && find(usersMessage, "multiUsersViewMessage");
    if (!complete) {
        qCWarning(lcSystem).noquote() << "### FDERecovery.ui lacks a page or a control";
        delete sheet;
        return;
    }
    m_recoveryHostSheet = sheet;
    m_matrix = new QButtonGroup(sheet);
    m_matrix->addButton(row0, 0);
    m_matrix->addButton(row1, 1);
    SheetForms::arrowsInDrawnOrder(m_matrix);
    connect(m_matrix, &QButtonGroup::idClicked, this, [this] { storeRecovPassToggle(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { help(); });
    // Escape or closing the sheet counts as Cancel while it may be cancelled, and is refused while
    // the sheet works: its request ends with the sheet, never behind it.
    SheetForms::onEscape(sheet, [this] {
        if (m_cancelButton->isEnabled())
            cancel();
    });

    m_continueButton->setText(continueTitle());
    //% "Cancel"
    m_cancelButton->setText(qtTrId("Cancel"));
    //% "Back"
    m_backButton->setText(qtTrId("Back"));
    m_spinner->hide();
    //: The page that shows the personal recovery key
    //% "Your recovery key is shown below. Keep it in a safe place: it unlocks your disk if you forget your password."
    keyTitle->setText(qtTrId("Your recovery key is shown below. Keep it in a safe place: it unlocks your disk if you forget your password."));
    // The key is a text to take away: Tab reaches it and the keys select it (a screen reader reads
    // it as the label's words, and what it is), and the host's item tree leaves it out.
    m_recoveryKeyText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_recoveryKeyText->setFocusPolicy(Qt::StrongFocus);
    //: Spoken name of the recovery key on the sheet that shows it, read before the key
    //% "Recovery key"
    m_recoveryKeyText->setAccessibleDescription(qtTrId("Recovery key"));
    m_recoveryKeyText->setProperty("secret", true);
    //% "A recovery key has been set by your company, school, or institution. It can unlock your disk if you forget your password."
    institutionalTitle->setText(qtTrId("A recovery key has been set by your company, school, or institution. It can unlock your disk if you forget your password."));
    //% "A user can unlock the disk only after entering their own password here."
    usersMessage->setText(qtTrId("A user can unlock the disk only after entering their own password here."));
    showPage(m_recoveryRadioButtonsView);
}

FDERecoveryController::~FDERecoveryController()
{
    for (const QPointer<QAbstractAnimation>& animation : std::as_const(m_animationBag)) {
        if (animation)
            animation->stop();
    }
    if (QDialog* sheet = m_recoveryHostSheet) {
        sheet->disconnect(this);
        delete sheet;
    }
}

void FDERecoveryController::setMultiUsersDataSource(FDEMultiUserTableDatasource* table)
{
    if (m_multiUsersDataSource)
        m_multiUsersDataSource->disconnect(this);
    m_multiUsersDataSource = table;
    if (!m_multiUsersTableView || !table)
        return;
    SheetForms::prepareUserRows(m_multiUsersTableView, table);
    // The rows follow the table: a fetch resets it, enabling users removes rows.
    connect(table, &QAbstractItemModel::modelReset, this, [this] { reloadMultiUserTableView(); });
    connect(table, &QAbstractItemModel::rowsRemoved, this, [this] { reloadMultiUserTableView(); });
    connect(table, &QAbstractItemModel::dataChanged, this, [this] { reloadMultiUserTableView(); });
}

void FDERecoveryController::reloadMultiUserTableView()
{
    if (m_multiUsersTableView && m_multiUsersDataSource)
        SheetForms::reloadUserRows(m_multiUsersTableView, m_multiUsersDataSource, m_delegate);
}

QRadioButton* FDERecoveryController::matrixRow(int row) const
{
    return m_matrix ? qobject_cast<QRadioButton*>(m_matrix->button(row)) : nullptr;
}

int FDERecoveryController::selectedMatrixRow() const
{
    return m_matrix ? m_matrix->checkedId() : -1;
}

void FDERecoveryController::setMatrixSelection(int row)
{
    if (!m_matrix)
        return;
    if (row < 0) {
        // A group that allows one choice cannot be unchecked while it is exclusive.
        m_matrix->setExclusive(false);
        for (QAbstractButton* button : m_matrix->buttons())
            button->setChecked(false);
        m_matrix->setExclusive(true);
        return;
    }
    if (QAbstractButton* button = m_matrix->button(row))
        button->setChecked(true);
}

void FDERecoveryController::help()
{
    const QString& anchor =
        m_currentFDESheetView == m_recoveryRadioButtonsView ? kOptionsHelpAnchor : kHelpAnchor;
    Platform::workspace().openHelpAnchor(anchor, kHelpBook);
}

void FDERecoveryController::beginSheet(QWindow* window)
{
    if (!m_recoveryHostSheet)
        return;
    m_hostWindow = window;
    m_begun = true;
    m_up = true;
    SheetForms::begin(m_recoveryHostSheet, window);
    emit sheetShown();
}

void FDERecoveryController::orderOutSheet()
{
    if (m_recoveryHostSheet && m_up) {
        m_up = false;
        m_recoveryHostSheet->hide();
        emit sheetEnded();
    }
}

bool FDERecoveryController::wasWithdrawn() const
{
    return m_up && m_recoveryHostSheet && !m_recoveryHostSheet->isVisible();
}

void FDERecoveryController::addFDESheetView(QWidget* page, bool animate)
{
    if (!page || page == m_currentFDESheetView || !m_currentFDESheetViewContainer)
        return;
    const bool animated = animate && m_currentFDESheetView && m_recoveryHostSheet->isVisible()
        && booleanFromNumber(Platform::defaults().value(Platform::Defaults::kCurrentApplication,
                                                         QStringLiteral("EnableFDESheetViewAnimations")))
               .value_or(false);
    showPage(page);
    if (animated) {
        auto* effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(kFadeMilliseconds);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        m_animationBag.append(fade);
        connect(fade, &QAbstractAnimation::finished, this, [this, fade, page] {
            page->setGraphicsEffect(nullptr);
            animationDidFinish(fade);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_recoveryHostSheet->adjustSize();
    // Shown, it keeps the width and the place the pane's look gives it.
    if (m_recoveryHostSheet->isVisible())
        Platform::SheetLook::dress(m_recoveryHostSheet, m_hostWindow);
    // The tab order follows the page shown: focus its first control.
    if (QWidget* first = page->nextInFocusChain(); first && page->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
    m_currentFDESheetView = page;
}

void FDERecoveryController::showPage(QWidget* page)
{
    // The container holds the page it shows and no other: a stack of pages takes the room of the
    // tallest, and the sheet would keep the room of a page it does not show.
    QStackedWidget* container = m_currentFDESheetViewContainer;
    if (container->indexOf(page) < 0)
        container->addWidget(page);
    container->setCurrentWidget(page);
    for (int i = container->count() - 1; i >= 0; --i) {
        if (container->widget(i) != page)
            container->removeWidget(container->widget(i));  // kept, hidden, until shown again
    }
}

void FDERecoveryController::animationDidFinish(QAbstractAnimation* animation)
{
    m_animationBag.removeAll(QPointer<QAbstractAnimation>(animation));
}
