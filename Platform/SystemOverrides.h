#pragma once

#include <QString>

namespace Platform {

// The platform's system overrides: switches that keep an older behaviour of the system, each
// known by its key. Blocking: call it off the GUI thread.
class SystemOverrides {
public:
    // On while camera plug-ins of the legacy kind, which cannot show the software camera
    // indication, may still be used.
    static inline const QString kLegacyCameraPluginsOverride = QStringLiteral("com.orvane.camera.LegacyPluginsAllowed");

    virtual ~SystemOverrides() = default;

    // The state of the override with that key; off for an override nobody set.
    virtual bool overrideState(const QString& key) const = 0;
};

} // namespace Platform
