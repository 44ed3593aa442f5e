#include "SheetForms.h"

#include "EngineWindows.h"
#include "FDEMultiUserTableDatasource.h"
#include "FDEUserRow.h"
#include "ZVFSController.h"
#include "Support/Localization.h"
#include "Support/Logging.h"

#include "Platform/SheetLook.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtUiTools/QUiLoader>

namespace {

// Turns Escape and closing a sheet into a call of its owner's choice.
class EscapeFilter final : public QObject {
public:
    EscapeFilter(QDialog* sheet, std::function<void()> escape) : QObject(sheet), m_escape(std::move(escape)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool escapeKey = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
        if (!escapeKey && event->type() != QEvent::Close)
            return false;
        event->ignore();  // a close not accepted leaves the sheet open
        m_escape();
        return true;
    }

private:
    std::function<void()> m_escape;
};

// Left and Right on a choice of a column go where Up and Down go (the toolkit's own moves Up and
// Down by where the choices are drawn, and stops at the ends).
class ColumnArrowsFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) || key->modifiers() != Qt::NoModifier)
            return false;
        QKeyEvent vertical(QEvent::KeyPress, key->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &vertical);
        return true;
    }
};

// The words a sheet is announced by: its window title, or else the first words it draws (its
// heading, or the message it opens with).
QString heading(const QDialog* sheet)
{
    if (!sheet->windowTitle().isEmpty())
        return sheet->windowTitle();
    for (const QLabel* label : sheet->findChildren<const QLabel*>()) {
        if (label->isVisibleTo(sheet) && !label->text().trimmed().isEmpty())
            return label->text();
    }
    return {};
}

} // namespace

namespace SheetForms {

QWidget* load(const QString& name, QWidget* parent)
{
    QFile file(bundleResourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSystem).noquote() << QStringLiteral("### Could not load %1 (%2)").arg(name, file.errorString());
        return nullptr;
    }
    QUiLoader loader;
    QWidget* form = loader.load(&file, parent);
    if (!form)
        qCWarning(lcSystem).noquote() << QStringLiteral("### Could not load %1 (%2)").arg(name, loader.errorString());
    else
        Platform::SheetLook::formLoaded(form);
    return form;
}

QDialog* loadSheet(const QString& name, QWidget* parent)
{
    QWidget* form = load(name, parent);
    auto* dialog = qobject_cast<QDialog*>(form);
    if (form && !dialog) {
        delete form;
        qCWarning(lcSystem).noquote() << QStringLiteral("### %1 holds no sheet").arg(name);
    }
    return dialog;
}

void begin(QDialog* sheet, QWindow* window)
{
    const auto withdraw = [sheet = QPointer<QDialog>(sheet)] {
        QCloseEvent close;
        QCoreApplication::sendEvent(sheet, &close);
        // Refused while the sheet's work runs: it leaves the screen all the same.
        if (sheet && sheet->isVisible())
            sheet->hide();
    };
    if (!EngineWindows::shared().accepting()) {
        QTimer::singleShot(0, sheet, withdraw);
        return;
    }
    sheet->setAttribute(Qt::WA_QuitOnClose, false);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAccessibleName(heading(sheet));
    // Dressed before its window is made: the platform's window is made at its size.
    Platform::SheetLook::dress(sheet, window);
    if (window) {
        sheet->winId();
        if (sheet->windowHandle())
            sheet->windowHandle()->setTransientParent(window);
    }
    sheet->open();
    EngineWindows::shared().add(sheet, withdraw);
}

void onEscape(QDialog* sheet, std::function<void()> escape)
{
    sheet->installEventFilter(new EscapeFilter(sheet, std::move(escape)));
}

void arrowsInDrawnOrder(QButtonGroup* group)
{
    auto* filter = new ColumnArrowsFilter(group);
    for (QAbstractButton* choice : group->buttons())
        choice->installEventFilter(filter);
}

void prepareUserRows(QListView* list, FDEMultiUserTableDatasource* table)
{
    list->setModel(table);
    Platform::SheetLook::listOfRows(list);
    //: Spoken name of the list of the users a sheet of the disk encryption lets unlock the disk
    //% "Users"
    list->setAccessibleName(qtTrId("Users"));
}

void reloadUserRows(QListView* list, FDEMultiUserTableDatasource* table, ZVFSController* engine)
{
    if (!list || !table)
        return;
    QWidget* previous = list;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QModelIndex index = table->index(row);
        auto* view = qobject_cast<FDEUserRow*>(list->indexWidget(index));
        if (!view || view->user() != table->userAt(row)) {
            view = FDEUserRow::createFromInterfaceFile();
            if (!view)
                continue;  // no row view without its form
            view->setEngine(engine);
            view->setUser(table->userAt(row));
            list->setIndexWidget(index, view);
        }
        view->refresh();
        // Each row's button comes after the list and the rows above it, before the sheet's own
        // buttons (a row view is made after them, and would come last).
        for (QWidget* stop : view->findChildren<QWidget*>()) {
            if (stop->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    // As tall as its rows.
    Platform::SheetLook::listOfRows(list);
}

} // namespace SheetForms
