#pragma once

#include <QImage>
#include <QString>

namespace Platform {

// The icon service: icons of files and applications, and generic icons by content type.
class IconService {
public:
    virtual ~IconService() = default;
    // The icon of the file or bundle at the path.
    virtual QImage iconForFile(const QString& path, int size) const = 0;
    // The icon of a content type, such as "com.orvane.application-bundle".
    virtual QImage iconForContentType(const QString& contentType, int size) const = 0;
    // The icon of the installed application with that bundle identifier (generic if none).
    virtual QImage iconForBundleIdentifier(const QString& bundleID, int size) const = 0;
};

} // namespace Platform
