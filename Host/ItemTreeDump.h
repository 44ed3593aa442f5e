#pragma once

#include <QJsonObject>

class QQuickItem;
class QQuickWindow;
class QWidget;

// The item tree as people and checks read it: every item with an objectName or an accessible
// name, with its role, text, checked state, enabled and visible, and its named descendants. An
// open popup of the pane is named by the popup's objectName.
QJsonObject dumpItemTree(QQuickItem* root);

// The same for a Widgets window and its widgets. A password field's text is never written.
QJsonObject dumpWidgetTree(QWidget* window);

// Everything the process shows: the pane's window as `dumpItemTree` gives it, followed (among its
// children) by every other visible top-level window (Widgets sheets and dialogs, other Qt Quick
// windows), each a node with its name, title and tree.
QJsonObject dumpWindows(QQuickWindow* pane);
