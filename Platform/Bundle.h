#pragma once

#include <QString>
#include <QVariantMap>

namespace Platform {

// A bundle on disk as the workspace found it: its path and its information dictionary.
//
// A DovraOS bundle keeps its information file and its materials folder (icons, service lists,
// interface files, catalogues) at its top level; its programs, when it has any, live under
// "Contents": the executables in Contents/Bin, the plug-ins in Contents/PlugIns.
struct Bundle {
    QString path;
    QVariantMap info;

    bool operator==(const Bundle&) const = default;

    static inline const QString kInfoFile = QStringLiteral("About.plist");
    static inline const QString kMaterialsFolder = QStringLiteral("Materials");

    // Keys of the information dictionary.
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kDisplayNameKey = QStringLiteral("BasivaBundleDisplayName");
    static inline const QString kExecutableKey = QStringLiteral("Executable");
    static inline const QString kKindKey = QStringLiteral("Kind");  // "application", "plug-in" or "bundle"

    static QString infoPath(const QString& bundlePath) { return bundlePath + QLatin1Char('/') + kInfoFile; }
    static QString materialsPath(const QString& bundlePath) { return bundlePath + QLatin1Char('/') + kMaterialsFolder; }
    static QString materialPath(const QString& bundlePath, const QString& name)
    {
        return materialsPath(bundlePath) + QLatin1Char('/') + name;
    }
};

} // namespace Platform
