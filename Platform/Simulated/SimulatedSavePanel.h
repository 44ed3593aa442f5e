#pragma once

#include "Platform/SavePanel.h"
#include "Platform/Simulated/SimulatedExport.h"

#include <QList>
#include <QPointer>
#include <QWindow>

#include <memory>

class QFileDialog;

namespace Simulated {

// The save panel of the simulated platform: the toolkit's file dialog in save mode, window-modal
// over the window it is asked for, at most one per window. The desktop's own dialog is shown where
// the platform offers one, the toolkit's own otherwise, and always the toolkit's own under the
// offscreen platform, where nothing else could be seen, read or driven. The places of its side
// bar are the user's home, Desktop, Documents and Downloads folders that exist. Without a widget
// application there is no one to ask: begin() refuses.
class SENTIVA_SIMULATED_EXPORT SimulatedSavePanel final : public Platform::SavePanel {
public:
    SimulatedSavePanel() = default;
    ~SimulatedSavePanel() override;
    SimulatedSavePanel(const SimulatedSavePanel&) = delete;
    SimulatedSavePanel& operator=(const SimulatedSavePanel&) = delete;

    bool begin(QWindow* window, const Request& request, Completion completion) override;
    void withdraw(const QWindow* window) override;
    bool isShowing(const QWindow* window) const override;

    // The dialog up over the window, if any.
    QFileDialog* dialog(const QWindow* window) const;

private:
    struct Panel;
    void finish(const std::shared_ptr<Panel>& panel, bool accepted);

    QList<std::shared_ptr<Panel>> m_panels;
};

} // namespace Simulated
