/*
 * Shows the platform's ad-transparency sheet over the page's window and holds its controller until
 * the sheet hides. showAdInformation makes a controller when none is held and watches the sheet's
 * visibility. Hiding leads to sheetEnded, which drops the controller in a later turn of the event
 * loop.
 */
#include "AdTransparencySheetManager.h"

#include "Platform/AdTracking.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QWindow>

AdTransparencySheetManager::AdTransparencySheetManager(QObject* parent) : QObject(parent) {}

AdTransparencySheetManager::~AdTransparencySheetManager() = default;

void AdTransparencySheetManager::showAdInformation(QWindow* pageWindow)
{
    if (!m_controller) {
        m_controller = Platform::adTracking().makeTransparencySheetController();
        emit holdsControllerChanged();
    }
    QWindow* sheet = m_controller ? m_controller->sheetWindow() : nullptr;
    if (!sheet || !pageWindow || sheet->isVisible())
        return;
    sheet->setTransientParent(pageWindow);
    // Set before show(), because a change of modality on a visible window has no effect until it
    // is hidden and shown again.
    sheet->setModality(Qt::WindowModal);
    connect(sheet, &QWindow::visibleChanged, this, [this, sheet = QPointer<QWindow>(sheet)](bool visible) {
        if (!visible && sheet)
            sheetEnded();
    });
    sheet->show();
}

void AdTransparencySheetManager::sheetEnded()
{
    // The sheet's window belongs to the controller: let go of it once the window's signal is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A press between the hiding and this call may have shown the sheet again; its
            // controller is then kept.
            if (m_controller && m_controller->sheetWindow() && m_controller->sheetWindow()->isVisible())
                return;
            m_controller.reset();
            emit holdsControllerChanged();
        },
        Qt::QueuedConnection);
}
