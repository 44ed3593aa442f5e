#pragma once

#include <QString>
#include <QVariantMap>

namespace Platform {

// A bundle on disk as the workspace found it: its path and its information dictionary.
struct Bundle {
    QString path;
    QVariantMap info;

    bool operator==(const Bundle&) const = default;
};

} // namespace Platform
