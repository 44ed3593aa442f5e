#pragma once

#include <QObject>

// Whether the host shows the pane. When the host leaves it (didUnselect), every window the pane
// put up apart from its own (the platform's prompts, the save panel, the disk-encryption engine's
// windows) goes, answered as its Cancel would answer it, as when its page goes: such a window
// would outlive the pane and take a password or a file name for a pane no longer shown. The
// pages stay, with the sheets drawn in them: the host hides and shows those with the pane.
//
// The host's call is the moment the pane goes, and so is its reveal of a place in the pane: the
// pages go with the reveal when it is carried out, a turn of the event loop later, but the
// platform's prompts go at the call. A password checked meanwhile is answered as the prompt's
// Cancel was, so its verdict, even one taken in within the same turn, changes nothing.
// GUI thread only.
class PaneSelection : public QObject {
    Q_OBJECT

public:
    static PaneSelection& shared();

    // The host left the pane, or selects it again.
    void leave()
    {
        emit promptsWithdrawn(QStringLiteral("The pane was left"));
        emit left();
    }
    void select() { emit selected(); }
    // The host asked for a place in the pane to be revealed.
    void revealAsked() { emit promptsWithdrawn(QStringLiteral("Another place of the pane was revealed")); }

signals:
    // Every prompt of the platform the pane put up goes now, answered as its Cancel; `why` says so
    // in the log.
    void promptsWithdrawn(const QString& why);
    void left();
    void selected();

private:
    PaneSelection() = default;
};
