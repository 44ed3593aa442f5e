#pragma once

#include <QImage>

class QQuickWindow;

// A picture of what the process shows over the pane's window: the pane, then every other visible
// top-level window (Widgets sheets and dialogs, other Qt Quick windows), each drawn where it
// stands over the pane, or centred on the pane when it stands elsewhere (a sheet placed by a
// window system that is not there).
QImage composeWindows(QQuickWindow* pane);
