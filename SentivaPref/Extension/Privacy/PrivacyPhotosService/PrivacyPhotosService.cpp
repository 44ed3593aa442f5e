#include "PrivacyPhotosService.h"

#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PhotoLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
//% "Photos"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("PHOTOS");
//% "The apps below may use your photos, each as far as its choice allows."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("PHOTOS_SUMMARY");
//% "No app has asked to use your photos yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("PHOTOS_EMPTY_APP_LIST");
//% "“%1” can use your photos after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("PHOTOS_QUIT_ALLOW_TITLE");
//% "“%1” can keep using your photos until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("PHOTOS_QUIT_REVOKE_TITLE");

// Presentations older than this are no longer listed.
constexpr qint64 kPickerWindowMs = 2'592'000LL * 1000;
} // namespace

struct PrivacyPhotosService::Reading {
    std::optional<QList<PathRecord>> records;  // none: no connection or no such service
    PickerReading picker;
    PrivacyPhotoItem::PickerSuite suite;
};

PrivacyPhotosService::PrivacyPhotosService(QObject* parent)
    : KonsaAuthService(KonsaServiceID::kKonsaServicePhotos, QStringLiteral("PHOTOS"),
                       IconSource::bundleID(QStringLiteral("com.orvane.Fotalia")), /*hiddenWhenEmpty*/ false,
                       QStringList{QStringLiteral("Privacy_Photos")},
                       KonsaAuthService::itemType<PrivacyPhotoItem>(), parent)
{
    m_pickerToken = Platform::systemCenter().addObserver(Platform::PhotoLibrary::kPickerUsageChangedNotification, this,
                                                         [this](const QString&, const QVariantMap&) { loadAppList(); });
}

PrivacyPhotosService::~PrivacyPhotosService() = default;  // the registration ends with the service

bool PrivacyPhotosService::pickerUsesOptions(const PickerUsage& usage, const QString& bundleID)
{
    const auto entry = usage.constFind(bundleID);
    if (entry == usage.cend())
        return false;
    const QVariant usesOptions = entry->value(Platform::PhotoLibrary::kPickerUsesOptionsKey);
    return usesOptions.typeId() == QMetaType::Bool && usesOptions.toBool();
}

PrivacyPhotosService::PickerReading PrivacyPhotosService::loadPickerUsageApps(const QDateTime& now)
{
    using Platform::PhotoLibrary;
    const QList<QVariantMap> log = Platform::photoLibrary().pickerPresentationLog();
    PickerReading reading;
    if (log.isEmpty())
        return reading;

    // The entries of the window, well typed, the later of one client winning.
    PickerUsage recent;
    for (const QVariantMap& entry : log) {
        const QVariant client = entry.value(PhotoLibrary::kPickerClientKey);
        const QVariant date = entry.value(PhotoLibrary::kPickerDateKey);
        if (client.typeId() != QMetaType::QString || date.typeId() != QMetaType::QDateTime)
            continue;
        const qint64 sinceNow = now.msecsTo(date.toDateTime());  // negative in the past
        if (sinceNow <= -kPickerWindowMs || sinceNow > 0)
            continue;
        recent.insert(client.toString(), entry);
    }
    // Only installed clients are kept.
    const QList<QString> clients = recent.keys();
    reading.paths = Platform::workspace().applicationPaths(QSet<QString>(clients.cbegin(), clients.cend()));
    for (auto it = recent.cbegin(); it != recent.cend(); ++it) {
        if (reading.paths.contains(it.key()))
            reading.usage.insert(it.key(), it.value());
    }
    return reading;
}

PrivacyPhotosService::Reading PrivacyPhotosService::read(const QString& konsaID, const QDateTime& now)
{
    Reading reading;
    reading.picker = loadPickerUsageApps(now);
    reading.records = readRecords(konsaID);
    reading.suite = PrivacyPhotoItem::readPickerSuite();
    return reading;
}

QCoro::Task<QList<ApplicationItem*>> PrivacyPhotosService::fetchAuthItems(quint64 load)
{
    QPointer<PrivacyPhotosService> self(this);
    QFuture<Reading> reading =
        QtConcurrent::run([konsaID = konsaID(), now = Platform::clock().now()] { return read(konsaID, now); });
    const Reading result = co_await reading;
    // A load that a later one overtook builds nothing: the later one shows newer state.
    if (!self || !isLatestLoad(load))
        co_return QList<ApplicationItem*>{};
    m_pickerUsageApps = result.picker.usage;
    co_return rowsFor(result);
}

QList<ApplicationItem*> PrivacyPhotosService::rowsFor(const Reading& reading)
{
    QList<ApplicationItem*> rows;
    if (!reading.records)
        return rows;  // no picker-only rows either
    const PickerUsage& usage = reading.picker.usage;
    rows.reserve(reading.records->size() + usage.size());
    QSet<QString> seen;    // bundle identifiers with a record
    QSet<QString> listed;  // one row per app
    for (const PathRecord& entry : *reading.records) {
        if (listed.contains(entry.path))
            continue;
        listed.insert(entry.path);
        std::optional<QString> bundleID;
        const auto& subject = entry.record->subject;
        if (subject && subject->type == Platform::kKonsaIdentityBundleIdentifier)
            bundleID = subject->identifier;
        bool hasPicker = false;
        bool showPickerOptions = false;
        if (bundleID) {
            seen.insert(*bundleID);
            hasPicker = usage.contains(*bundleID);
            showPickerOptions = pickerUsesOptions(usage, *bundleID);
        }
        rows.append(rowFor(entry.path, bundleID, entry.record, hasPicker, showPickerOptions, reading.suite));
    }
    for (auto it = usage.cbegin(); it != usage.cend(); ++it) {
        const QString path = reading.picker.paths.value(it.key());
        if (path.isEmpty() || seen.contains(it.key()) || listed.contains(path))
            continue;
        listed.insert(path);
        rows.append(rowFor(path, it.key(), nullptr, true, pickerUsesOptions(usage, it.key()), reading.suite));
    }
    sortByLocalizedName(rows);
    return rows;
}

PrivacyPhotoItem* PrivacyPhotosService::rowFor(const QString& path, const std::optional<QString>& bundleID,
                                               const Platform::KonsaRecordPtr& record, bool hasPicker,
                                               bool showPickerOptions, const PrivacyPhotoItem::PickerSuite& suite)
{
    auto* shown = qobject_cast<PrivacyPhotoItem*>(appDict().value(path));
    // A row's control, options and picker status are fixed when it is made: a change of any of
    // them makes a new row.
    const bool sameKind = shown && bool(shown->authRecord()) == bool(record)
                          && (!record || shown->authRecord()->version == record->version)
                          && shown->hasPicker() == hasPicker && shown->showPickerOptions() == showPickerOptions
                          && shown->bundleID() == bundleID;
    if (sameKind) {
        if (record)
            shown->setAuthRecord(record);
        return shown;
    }
    auto* row = new PrivacyPhotoItem(path, bundleID, record, hasPicker, showPickerOptions, &suite, this);
    return row;
}
