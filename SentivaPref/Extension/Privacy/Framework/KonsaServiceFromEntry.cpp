// Making a generic consent service from one entry of the service list, and the texts of the
// generic services' pages.

#include "KonsaService.h"

#include "Support/LogFormat.h"
#include "Support/Logging.h"

namespace {

// Texts of the generic consent services' pages.
//% "The apps switched on below may read every file on this computer: mail, messages, backups, and the files other apps keep for themselves."
[[maybe_unused]] const char* const kFullDiskAccessSummary = QT_TRID_NOOP("FULL_DISK_ACCESS_SUMMARY");
//% "No app has asked to use all files yet."
[[maybe_unused]] const char* const kFullDiskAccessEmpty = QT_TRID_NOOP("FULL_DISK_ACCESS_EMPTY_APP_LIST");
//% "Full Disk Access"
[[maybe_unused]] const char* const kFullDiskAccessHeader = QT_TRID_NOOP("FULL_DISK_ACCESS_HEADER");
//% "“%1” can access all files after it quits"
[[maybe_unused]] const char* const kFullDiskAccessQuitAllow = QT_TRID_NOOP("FULL_DISK_ACCESS_QUIT_ALLOW_TITLE");
//% "“%1” can keep accessing all files until it quits"
[[maybe_unused]] const char* const kFullDiskAccessQuitRevoke = QT_TRID_NOOP("FULL_DISK_ACCESS_QUIT_REVOKE_TITLE");
//% "The apps switched on below may use your media and music library."
[[maybe_unused]] const char* const kMediaLibrarySummary = QT_TRID_NOOP("MEDIA_LIBRARY_SUMMARY");
//% "No app has asked to use your media and music library yet."
[[maybe_unused]] const char* const kMediaLibraryEmpty = QT_TRID_NOOP("MEDIA_LIBRARY_EMPTY_APP_LIST");
//% "“%1” can use your media library after it quits"
[[maybe_unused]] const char* const kMediaLibraryQuitAllow = QT_TRID_NOOP("MEDIA_LIBRARY_QUIT_ALLOW_TITLE");
//% "“%1” can keep using your media library until it quits"
[[maybe_unused]] const char* const kMediaLibraryQuitRevoke = QT_TRID_NOOP("MEDIA_LIBRARY_QUIT_REVOKE_TITLE");
//% "The apps switched on below may use Sarvine."
[[maybe_unused]] const char* const kSarvineSummary = QT_TRID_NOOP("SARVINE_SUMMARY");
//% "No app has asked to use Sarvine yet."
[[maybe_unused]] const char* const kSarvineEmpty = QT_TRID_NOOP("SARVINE_EMPTY_APP_LIST");
//% "“%1” can use Sarvine after it quits"
[[maybe_unused]] const char* const kSarvineQuitAllow = QT_TRID_NOOP("SARVINE_QUIT_ALLOW_TITLE");
//% "“%1” can keep using Sarvine until it quits"
[[maybe_unused]] const char* const kSarvineQuitRevoke = QT_TRID_NOOP("SARVINE_QUIT_REVOKE_TITLE");
//% "The apps switched on below may control this computer from another one."
[[maybe_unused]] const char* const kRemoteDesktopSummary = QT_TRID_NOOP("REMOTE_DESKTOP_SUMMARY");
//% "No app has asked to control this computer remotely yet."
[[maybe_unused]] const char* const kRemoteDesktopEmpty = QT_TRID_NOOP("REMOTE_DESKTOP_EMPTY_APP_LIST");
//% "Remote Desktop"
[[maybe_unused]] const char* const kRemoteDesktopHeader = QT_TRID_NOOP("REMOTE_DESKTOP_HEADER");
//% "“%1” can control this computer remotely after it quits"
[[maybe_unused]] const char* const kRemoteDesktopQuitAllow = QT_TRID_NOOP("REMOTE_DESKTOP_QUIT_ALLOW_TITLE");
//% "“%1” can keep controlling this computer remotely until it quits"
[[maybe_unused]] const char* const kRemoteDesktopQuitRevoke = QT_TRID_NOOP("REMOTE_DESKTOP_QUIT_REVOKE_TITLE");

std::optional<QString> stringValue(const QVariantMap& entry, const QString& key)
{
    const QVariant value = entry.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A number read as a Boolean (zero is false); any other type counts as absent.
bool boolValue(const QVariantMap& entry, const QString& key, bool fallback)
{
    const QVariant value = entry.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return fallback;
    }
}

// The bundle's file may hold anything: its texts are escaped.
QString describe(const QVariantMap& entry)
{
    return LogFormat::map(entry);
}

} // namespace

KonsaService* KonsaService::fromEntry(const QVariantMap& entry)
{
    const auto konsaID = stringValue(entry, QStringLiteral("konsa"));
    if (!konsaID) {
        qCCritical(lcSharedLog).noquote() << "missing 'konsa' key " + describe(entry);
        return nullptr;
    }
    const auto nameLocKey = stringValue(entry, QStringLiteral("serviceName"));
    if (!nameLocKey) {
        qCCritical(lcSharedLog).noquote() << "missing 'serviceName' key " + describe(entry);
        return nullptr;
    }
    const auto revealKey = stringValue(entry, QStringLiteral("revealElementKeyName"));
    if (!revealKey) {
        qCCritical(lcSharedLog).noquote() << "missing 'revealElementKeyName' key " + describe(entry);
        return nullptr;
    }

    IconSource icon;
    if (const auto bundleID = stringValue(entry, QStringLiteral("serviceIcon-by-bundleid")))
        icon = IconSource::bundleID(*bundleID);
    else if (const auto shared = stringValue(entry, QStringLiteral("serviceIcon-shared")))
        icon = IconSource::utType(*shared);
    else if (const auto named = stringValue(entry, QStringLiteral("serviceIcon")))
        icon = IconSource::named(*named);

    return new KonsaService(*konsaID, *nameLocKey, icon, boolValue(entry, QStringLiteral("promptToQuitRunningApps"), true),
                            boolValue(entry, QStringLiteral("hideWhenEmpty"), false), QStringList{*revealKey}, {},
                            boolValue(entry, QStringLiteral("requiresAdmin"), false),
                            boolValue(entry, QStringLiteral("supportsAddDeleteAction"), false),
                            boolValue(entry, QStringLiteral("usesSectionLayout"), false));
}
