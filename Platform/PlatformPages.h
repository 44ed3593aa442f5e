#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {

// A settings page that belongs to the platform and is shown inside a pane: a QML component whose
// root item takes the object it shows as its `model` property.
struct PlatformPage {
    QUrl source;
    QPointer<QObject> model;  // owned by the platform; lives on the GUI thread
};

// The settings pages the platform owns, by name.
class PlatformPages {
public:
    // The accessory-security settings (AccessorySecuritySettings).
    static inline const QString kAccessorySecurity = QStringLiteral("AccessorySecurity");
    // The sensitive-content warning's settings; its model is shared by every page made.
    static inline const QString kSensitiveContent = QStringLiteral("SensitiveContent");
    // The cloud account's search report (CloudSearchReport).
    static inline const QString kCloudSearchReport = QStringLiteral("CloudSearchReport");

    virtual ~PlatformPages() = default;

    // The page of that name; none when the platform has no such page.
    virtual std::optional<PlatformPage> page(const QString& name) const = 0;
};

} // namespace Platform
