#pragma once

#include <QString>

#include <functional>

class FDEMultiUserTableDatasource;
class QButtonGroup;
class QDialog;
class QListView;
class QWidget;
class QWindow;
class ZVFSController;

// The disk-encryption sheets' forms, loaded from the pane's bundle at run time.
namespace SheetForms {

// The form's top widget; none (logged) when the form cannot be read.
QWidget* load(const QString& name, QWidget* parent);
// The form's sheet; none (logged) when the form cannot be read or holds no sheet.
QDialog* loadSheet(const QString& name, QWidget* parent);
// Shows a sheet over a window that need not be a widget (none: over its parent sheet):
// window-modal, the window its transient parent. It is one of the engine's windows and goes with
// the page: closed as Escape closes it (its owner answers Cancel; a sheet whose work runs is
// hidden, and its owner ends it once the work is done). Asked for while the page is away, it is
// not shown but closed so, a turn later.
void begin(QDialog* sheet, QWindow* window);
// Escape and closing the sheet's window call `escape` instead of closing it: its owner decides
// (Cancel while the sheet may be cancelled, nothing while its work runs) and ends it itself.
void onEscape(QDialog* sheet, std::function<void()> escape);

// The arrows go through the group's choices, drawn one under the other, as through the pane's:
// Up and Left to the one drawn before, Down and Right to the one after, none past either end.
void arrowsInDrawnOrder(QButtonGroup* group);

// Shows each user of the table in the list as a user row (the engine answers its buttons).
void prepareUserRows(QListView* list, FDEMultiUserTableDatasource* table);
void reloadUserRows(QListView* list, FDEMultiUserTableDatasource* table, ZVFSController* engine);

} // namespace SheetForms
