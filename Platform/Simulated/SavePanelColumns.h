#pragma once

#include <QObject>
#include <QPointer>

class QFileDialog;
class QTreeView;

namespace Simulated {

// The columns of the save panel's detailed list fitted to the width the list has: the size, the
// kind and the date wide enough for what they show, the name taking the rest. Where the name
// would be left too narrow, the kind goes first, then the size, then the date. The toolkit sizes
// them for a wide dialog, so that in a panel kept inside a small window the kind and date were
// cut, or only the name showed.
class SavePanelColumns final : public QObject {
public:
    // Fits the columns of the dialog's list whenever its width changes; nothing when it has none
    // (the desktop's own dialog).
    static void attach(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SavePanelColumns(QTreeView* list);
    void fit();

    QPointer<QTreeView> m_list;
};

} // namespace Simulated
