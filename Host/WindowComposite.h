#pragma once

#include <QImage>

class QQuickWindow;

// Follows the order in which the process's windows come on screen, which is the order they stack
// in: called once, before any window shows.
void followWindowStacking();

// A picture of what the process shows over the pane's window: the pane, then every other visible
// top-level window (Widgets sheets and dialogs, Qt Quick windows, the platform's own windows),
// bottom to top as they stack (a window over the one it is a sheet of, a window over those shown
// before it), each drawn where it stands over the pane, or centred on the pane when it stands
// elsewhere (a sheet placed by a window system that is not there).
QImage composeWindows(QQuickWindow* pane);
