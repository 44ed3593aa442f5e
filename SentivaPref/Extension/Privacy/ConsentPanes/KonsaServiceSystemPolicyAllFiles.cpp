#include "KonsaServiceSystemPolicyAllFiles.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Files & Folders"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED");
//% "Allow the applications below to access files and folders."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_SUMMARY");
} // namespace

KonsaServiceSystemPolicyAllFiles::KonsaServiceSystemPolicyAllFiles(QObject* parent)
    : KonsaServiceWithHierarchy(KonsaServiceID::kKonsaServiceSystemPolicyAllFiles, QStringLiteral("FILE_ACCESS_COMBINED"), IconSource::named(QStringLiteral("privacy-filesandfolders")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_FilesAndFolders"), QStringLiteral("Privacy_DesktopFolder"), QStringLiteral("Privacy_DocumentsFolder"), QStringLiteral("Privacy_DownloadsFolder"), QStringLiteral("Privacy_NetworkVolume"), QStringLiteral("Privacy_RemovableVolume")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
