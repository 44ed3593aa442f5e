/*
 * Puts one link colour into the application-wide palette, doing nothing when both window states
 * already have it.
 */
#include "ApplicationPalette.h"

#include <QGuiApplication>
#include <QPalette>

void ApplicationPalette::useLinkColour(const QColor& colour) const
{
    QPalette palette = QGuiApplication::palette();
    if (palette.color(QPalette::Active, QPalette::Link) == colour
        && palette.color(QPalette::Inactive, QPalette::Link) == colour)
        return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Link, colour);
        palette.setColor(group, QPalette::LinkVisited, colour);
    }
    // The palette edited above is a copy, so nothing changes until this call.
    QGuiApplication::setPalette(palette);
}
