#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// The app-launch service's registry of applications: where the applications registered for a
// bundle identifier are. Blocking: call it off the GUI thread.
class AppLaunchService {
public:
    virtual ~AppLaunchService() = default;

    // File URLs ("file:///…") of the applications registered for the bundle identifier, the
    // preferred one first; an empty list when none is registered, none when the registry cannot
    // be read.
    virtual std::optional<QStringList> applicationURLs(const QString& bundleIdentifier) const = 0;
};

} // namespace Platform
