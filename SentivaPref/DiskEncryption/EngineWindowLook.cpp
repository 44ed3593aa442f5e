#include "EngineWindowLook.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

struct Look {
    QString styleSheet;
    int windowMargin = 0;
};

Look& look()
{
    static Look current;
    return current;
}

// The window a sheet without one of its own stands over: that of the sheet under it.
QWindow* windowUnder(const QWidget* window)
{
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget()) {
        const QWindow* handle = parent->window()->windowHandle();
        if (handle && handle->transientParent())
            return handle->transientParent();
    }
    return nullptr;
}

// Where a sheet keeps the width of its form.
const char* const kFormWidth = "engineSheetFormWidth";

} // namespace

namespace EngineWindowLook {

void use(const QString& styleSheet, int windowMargin)
{
    look() = {styleSheet, windowMargin};
}

void formLoaded(QWidget* sheet)
{
    sheet->setProperty(kFormWidth, sheet->width());
}

void style(QWidget* window)
{
    if (!look().styleSheet.isEmpty() && window->styleSheet() != look().styleSheet)
        window->setStyleSheet(look().styleSheet);
}

void dress(QWidget* window, QWindow* over)
{
    if (look().styleSheet.isEmpty())
        return;
    style(window);
    if (!over)
        over = windowUnder(window);
    if (!over)
        return;
    // The width its form gave it is the most a sheet takes, each time it shows; a narrower window
    // takes it in.
    const QVariant formWidth = window->property(kFormWidth);
    const int room = over->width() - 2 * look().windowMargin;
    const int width = std::min(formWidth.isValid() ? formWidth.toInt() : window->width(), std::max(room, 0));
    // Its least width too: its layout would otherwise set one of its own once shown.
    window->setMinimumWidth(width);
    window->ensurePolished();
    const int height = window->hasHeightForWidth() ? window->heightForWidth(width) : window->sizeHint().height();
    QRect placed(0, 0, width, std::max(height, window->minimumHeight()));
    placed.moveCenter(over->geometry().center());
    window->setGeometry(placed);
}

} // namespace EngineWindowLook
