#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace Platform {

// What to open and how: the items, the application that opens them, and launch flags.
struct LaunchSpecification {
    std::optional<QString> applicationURL;  // none: each item's default application
    QStringList itemURLs;                   // file URLs
    quint32 flags = 0;
};

// The app-launch service: its registry of applications (where the applications registered for a
// bundle identifier are), and opening items. Blocking: call it off the GUI thread.
class AppLaunchService {
public:
    // Launch flags: the defaults, do not wait for the launch, and the platform's own flag that
    // lets an item the user chose to open run despite the assessment.
    static constexpr quint32 kLaunchDefaults = 0x1;
    static constexpr quint32 kLaunchAsync = 0x10000;
    static constexpr quint32 kLaunchUserApproved = 0x4000000;

    // Statuses of openWithSpecification() other than 0 (opened).
    enum OpenStatus { opened = 0, itemNotFound = -1, applicationNotFound = -2, launchFailed = -3 };

    virtual ~AppLaunchService() = default;

    // File URLs ("file:///…") of the applications registered for the bundle identifier, the
    // preferred one first; an empty list when none is registered, none when the registry cannot
    // be read.
    virtual std::optional<QStringList> applicationURLs(const QString& bundleIdentifier) const = 0;

    // Opens the items as specified: 0 when they were opened, else an OpenStatus.
    virtual int openWithSpecification(const LaunchSpecification& specification) = 0;
};

} // namespace Platform
