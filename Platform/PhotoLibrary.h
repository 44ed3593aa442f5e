#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace Platform {

// The photo library's privacy interface: the log of the system photo picker's presentations, by
// client, and the reset of an app's limited-library selection.
class PhotoLibrary {
public:
    // Keys of a picker-presentation entry. Values are as the log stores them: the client's
    // bundle identifier (text), the time of the presentation (date) and whether it used the
    // picker's options (Boolean); an entry may hold anything else, or other kinds, too.
    static inline const QString kPickerClientKey = QStringLiteral("client");
    static inline const QString kPickerDateKey = QStringLiteral("date");
    static inline const QString kPickerUsesOptionsKey = QStringLiteral("usesOptions");

    // Posted on the system notification center when the picker log changes.
    static inline const QString kPickerUsageChangedNotification = QStringLiteral("com.orvane.photos.picker.UsageChanged");

    using ResetCompletion = std::function<void(std::optional<QString> error)>;

    virtual ~PhotoLibrary() = default;

    // The picker's presentations, oldest first. A log that cannot be read is empty. May block:
    // call it off the GUI thread.
    virtual QList<QVariantMap> pickerPresentationLog() const = 0;
    // Forgets the items the app was given under limited access. The completion runs on a pool
    // thread, with the error or none.
    virtual void resetLimitedLibrarySelection(const QString& applicationIdentifier, ResetCompletion completion) = 0;
};

} // namespace Platform
