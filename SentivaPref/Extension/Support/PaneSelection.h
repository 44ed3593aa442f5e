#pragma once

#include <QObject>

// Whether the host shows the pane. When the host leaves it (didUnselect), every window the pane
// put up apart from its own (the platform's prompts, the save panel, the disk-encryption engine's
// windows) goes, answered as its Cancel would answer it, as when its page goes: such a window
// would outlive the pane and take a password or a file name for a pane no longer shown. The
// pages stay, with the sheets drawn in them: the host hides and shows those with the pane.
// GUI thread only.
class PaneSelection : public QObject {
    Q_OBJECT

public:
    static PaneSelection& shared();

    // The host left the pane, or selects it again.
    void leave() { emit left(); }
    void select() { emit selected(); }

signals:
    void left();
    void selected();

private:
    PaneSelection() = default;
};
