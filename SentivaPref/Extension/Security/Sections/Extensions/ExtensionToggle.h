#pragma once

#include <QString>

class ExtensionWrapper;

// What one row of the approval sheet shows of its record: the switch's label, the application
// whose icon stands beside it (empty: the generic application icon) and whether the switch may
// be used. One maker per list of the sheet; the view named by `viewName` draws the row.
struct ExtensionToggle {
    QString viewName;
    QString label;
    QString iconPath;
    bool enabled = true;

    // A record of the kernel list: the developer's name, "%@ - Updated" around it for an update,
    // whose switch cannot be changed.
    static ExtensionToggle kernelExtensionToggle(const ExtensionWrapper& kernelExtension);
    // A record of the system list: the application's name (a kernel record there without one:
    // its developer's).
    static ExtensionToggle systemExtensionToggle(const ExtensionWrapper& systemExtension);
    // A test record: its name, no icon of its own.
    static ExtensionToggle mockExtensionToggle(const ExtensionWrapper& mockExtension);
};
