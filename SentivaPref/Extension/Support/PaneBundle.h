#pragma once

#include <QString>

// The pane bundle's identifier: named icons of the bundle are type identifiers under it.
inline const QString kPaneBundleIdentifier = QStringLiteral("com.orvane.preference.security");
