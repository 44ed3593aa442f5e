#pragma once

#include <QImage>
#include <QString>

// Icon and display name for an application path, the same way for every app list.
// Neither ever fails; nothing is cached.
class FSUtil {
public:
    FSUtil() = delete;
    static constexpr int kIconSize = 64;
    static QImage icon(const QString& path, int size = kIconSize);
    static QString displayName(const QString& path);
};
