/*
 * Writes access-level consent records for photos, calendars and the pasteboard, then the photo
 * picker's log. The two overlap on purpose: com.chatterly.desktop appears in both, while
 * com.tunebox.player appears only in the log. The records go in with one call, and the log is
 * written one entry at a time after that call succeeds.
 */
#include "DemoMachinePhotos.h"

#include "SimulatedKonsaService.h"
#include "SimulatedPhotoLibrary.h"
#include "SimulatedPlatform.h"

#include <QDateTime>

namespace Simulated::DemoMachine {

namespace {

SimulatedKonsaService::StoredRecord record(const char* service, const char* bundleIdentifier, int value, int version)
{
    auto stored = SimulatedKonsaService::StoredRecord::make(
        QString::fromLatin1(service), {QString::fromLatin1(bundleIdentifier), Platform::kKonsaIdentityBundleIdentifier},
        value);
    // The version is set after make(), which is not given one, so that records of both formats can
    // come from the same helper.
    stored.version = version;
    return stored;
}

} // namespace

bool seedPhotosAndCalendars(SimulatedPlatform& platform, QString* error)
{
    constexpr int full = Platform::kKonsaAuthorizationFull;
    constexpr int limited = Platform::kKonsaAuthorizationLimited;
    constexpr int ask = 3;
    // Five records use version 2; com.zapshot.capture alone uses version 1, so readers meet both
    // formats within the photos service.
    const QList<SimulatedKonsaService::StoredRecord> records{
        record("kKonsaServicePhotos", "com.framewise.editor", full, 2),
        record("kKonsaServicePhotos", "com.chatterly.desktop", limited, 2),
        record("kKonsaServicePhotos", "com.zapshot.capture", full, 1),
        record("kKonsaServiceCalendar", "com.meetly.client", full, 2),
        record("kKonsaServicePasteboard", "com.orvane.Notiva", full, 2),
        record("kKonsaServicePasteboard", "com.codelane.ide", ask, 2),
    };
    if (platform.konsa().putAll(records) != SimulatedKonsaService::WriteResult::Done) {
        *error = QStringLiteral("cannot write the access-level records: %1").arg(platform.konsa().lastError());
        return false;
    }

    // Ages are kept in days rather than as dates, so the entries stay equally old whenever the
    // machine is seeded.
    struct Presentation {
        const char* client;
        qint64 daysAgo;
        bool usesOptions;
    };
    // Tunebox has no photos record: it is listed for its picker use alone. Voxa's use is too old.
    const Presentation presentations[] = {
        {"com.voxa.recorder", 40, false},
        {"com.chatterly.desktop", 5, true},
        {"com.tunebox.player", 2, true},
    };
    // Taken once, before the loop, so that all ages count back from the same instant: an age of 5
    // becomes now minus five days.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Presentation& p : presentations) {
        // The first failure ends the loop; entries already added stay in the log.
        if (const std::optional<QString> failure = platform.photoLibrary().addPresentation(
                QString::fromLatin1(p.client), now.addDays(-p.daysAgo), p.usesOptions)) {
            *error = QStringLiteral("cannot write the photo picker's log: %1").arg(*failure);
            return false;
        }
    }
    return true;
}

} // namespace Simulated::DemoMachine
