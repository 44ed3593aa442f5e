#pragma once

class QObject;
class QWindow;

// The window that shows a view: that of the nearest item among the object and its parents (a
// non-visual object declared in a view has the view's item as parent), or none.
QWindow* currentWindow(const QObject* object);
