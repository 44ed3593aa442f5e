#pragma once

#include <QString>

// The text of a localization key from the pane's catalogue (the key itself when it has none). On
// the GUI thread the catalogue is loaded first when it was not yet.
QString localized(const QString& key);
// Loads the pane bundle's English catalogue into the application, once.
void loadCatalogue();
// The pane bundle's resource folder.
QString bundleResourcePath(const QString& name);
