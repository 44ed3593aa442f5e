#include "KonsaServiceSystemPolicyAllFiles.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Files & Folders"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED");
//% "Allow the applications below to access files and folders."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_SUMMARY");
//% "Applications that have requested access to files and folders will appear here."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_EMPTY_APP_LIST");
//% "“%1” can use these files and folders after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_QUIT_ALLOW_TITLE");
//% "“%1” can keep using these files and folders until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_QUIT_REVOKE_TITLE");
} // namespace

KonsaServiceSystemPolicyAllFiles::KonsaServiceSystemPolicyAllFiles(QObject* parent)
    : KonsaServiceWithHierarchy(KonsaServiceID::kKonsaServiceSystemPolicyAllFiles, QStringLiteral("FILE_ACCESS_COMBINED"), IconSource::named(QStringLiteral("privacy-filesandfolders")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_FilesAndFolders"), QStringLiteral("Privacy_DesktopFolder"), QStringLiteral("Privacy_DocumentsFolder"), QStringLiteral("Privacy_DownloadsFolder"), QStringLiteral("Privacy_NetworkVolume"), QStringLiteral("Privacy_RemovableVolume")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
