/*
 * Creates the shared selection on first use and moves it to the application's thread, whichever
 * thread asked first.
 */
#include "PaneSelection.h"

#include <QCoreApplication>

PaneSelection& PaneSelection::shared()
{
    static PaneSelection* instance = [] {
        auto* selection = new PaneSelection;
        if (QCoreApplication::instance())
            selection->moveToThread(QCoreApplication::instance()->thread());
        return selection;
    }();
    return *instance;
}
