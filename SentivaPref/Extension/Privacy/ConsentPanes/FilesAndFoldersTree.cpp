#include "FilesAndFoldersTree.h"

#include "Platform/Platform.h"
#include "Platform/RevocableBookmarkService.h"
#include "Platform/SafeText.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/Logging.h"

#include <QSet>

namespace FilesAndFoldersTree {

using namespace KonsaServiceID;

namespace {
//% "Full Disk Access"
[[maybe_unused]] const char* const kAllFilesKey = QT_TRID_NOOP("ALL_FILES");
//% "Desktop Folder"
[[maybe_unused]] const char* const kDesktopKey = QT_TRID_NOOP("DESKTOP_FOLDER");
//% "Documents Folder"
[[maybe_unused]] const char* const kDocumentsKey = QT_TRID_NOOP("DOCUMENTS_FOLDER");
//% "Downloads Folder"
[[maybe_unused]] const char* const kDownloadsKey = QT_TRID_NOOP("DOWNLOADS_FOLDER");
//% "Network Volumes"
[[maybe_unused]] const char* const kNetworkKey = QT_TRID_NOOP("NETWORK_VOLUME");
//% "Removable Volumes"
[[maybe_unused]] const char* const kRemovableKey = QT_TRID_NOOP("REMOVABLE_VOLUME");
//% "Other Documents"
[[maybe_unused]] const char* const kOtherDocumentsKey = QT_TRID_NOOP("OTHER_DOCUMENTS");
// The prompts that offer to quit an app after a switch of its folders or volumes.
//% "“%1” can use files in the Desktop folder after it quits"
[[maybe_unused]] const char* const kDesktopFolderQuitAllow = QT_TRID_NOOP("DESKTOP_FOLDER_QUIT_ALLOW_TITLE");
//% "“%1” can keep using files in the Desktop folder until it quits"
[[maybe_unused]] const char* const kDesktopFolderQuitRevoke = QT_TRID_NOOP("DESKTOP_FOLDER_QUIT_REVOKE_TITLE");
//% "“%1” can use files in the Documents folder after it quits"
[[maybe_unused]] const char* const kDocumentsFolderQuitAllow = QT_TRID_NOOP("DOCUMENTS_FOLDER_QUIT_ALLOW_TITLE");
//% "“%1” can keep using files in the Documents folder until it quits"
[[maybe_unused]] const char* const kDocumentsFolderQuitRevoke = QT_TRID_NOOP("DOCUMENTS_FOLDER_QUIT_REVOKE_TITLE");
//% "“%1” can use files in the Downloads folder after it quits"
[[maybe_unused]] const char* const kDownloadsFolderQuitAllow = QT_TRID_NOOP("DOWNLOADS_FOLDER_QUIT_ALLOW_TITLE");
//% "“%1” can keep using files in the Downloads folder until it quits"
[[maybe_unused]] const char* const kDownloadsFolderQuitRevoke = QT_TRID_NOOP("DOWNLOADS_FOLDER_QUIT_REVOKE_TITLE");
//% "“%1” can use files on network volumes after it quits"
[[maybe_unused]] const char* const kNetworkVolumeQuitAllow = QT_TRID_NOOP("NETWORK_VOLUME_QUIT_ALLOW_TITLE");
//% "“%1” can keep using files on network volumes until it quits"
[[maybe_unused]] const char* const kNetworkVolumeQuitRevoke = QT_TRID_NOOP("NETWORK_VOLUME_QUIT_REVOKE_TITLE");
//% "“%1” can use files on removable volumes after it quits"
[[maybe_unused]] const char* const kRemovableVolumeQuitAllow = QT_TRID_NOOP("REMOVABLE_VOLUME_QUIT_ALLOW_TITLE");
//% "“%1” can keep using files on removable volumes until it quits"
[[maybe_unused]] const char* const kRemovableVolumeQuitRevoke = QT_TRID_NOOP("REMOVABLE_VOLUME_QUIT_REVOKE_TITLE");

// Finds an app's row by path, adding the app when it is not in the tree yet.
class Parents {
public:
    explicit Parents(QList<App>& tree) : m_tree(tree)
    {
        for (qsizetype i = 0; i < tree.size(); ++i)
            m_index.insert(tree.at(i).path, i);
    }
    App& at(const QString& path, const std::function<QString()>& name)
    {
        const auto found = m_index.constFind(path);
        if (found != m_index.cend())
            return m_tree[*found];
        m_index.insert(path, m_tree.size());
        m_tree.append(App{path, name(), {}});
        return m_tree.last();
    }

private:
    QList<App>& m_tree;
    QHash<QString, qsizetype> m_index;
};

} // namespace

const QList<Kind>& kinds()
{
    static const QList<Kind> table{
        {"ALL_FILES", kKonsaServiceSystemPolicyAllFiles, true},
        {"DESKTOP_FOLDER", kKonsaServiceSystemPolicyDesktopFolder, false},
        {"DOCUMENTS_FOLDER", kKonsaServiceSystemPolicyDocumentsFolder, false},
        {"DOWNLOADS_FOLDER", kKonsaServiceSystemPolicyDownloadsFolder, false},
        {"NETWORK_VOLUME", kKonsaServiceSystemPolicyNetworkVolumes, false},
        {"REMOVABLE_VOLUME", kKonsaServiceSystemPolicyRemovableVolumes, false},
    };
    return table;
}

QList<App> build(const RecordMap& current, const DomainNames& domains, const DisplayName& displayName)
{
    QList<App> tree;
    Parents parents(tree);
    QSet<QString> fullDisk;
    for (const Kind& kind : kinds()) {
        const auto records = current.constFind(kind.konsaService);
        if (records == current.cend())
            continue;
        const bool isFullDisk = kind.konsaService == kKonsaServiceSystemPolicyAllFiles;
        for (const KonsaRecord& record : *records) {
            if (record.identifierType != KonsaIdentifierType::path)
                continue;
            if (isFullDisk)
                fullDisk.insert(record.identifier);
            else if (fullDisk.contains(record.identifier))
                continue;  // full disk access covers the folders and volumes
            parents.at(record.identifier, [&] { return displayName(record.identifier); })
                .children.append(Entry{record.access != KonsaAccess::none, QString::fromLatin1(kind.name),
                                       kind.konsaService, kind.isLocked, false, record.identifier, record});
        }
    }

    const auto records = current.constFind(kKonsaServiceFileProviderDomain);
    if (records == current.cend())
        return tree;
    for (const KonsaRecord& record : *records) {
        if (record.identifierType != KonsaIdentifierType::path)
            continue;
        if (!record.indirectObjectIdentityFileProviderIdentifier) {
            qCWarning(lcSharedLog).noquote() << "Missing info! No file provider ID for "
                                                    + Platform::SafeText::escaped(record.description()) + ".";
            continue;
        }
        const QString& domain = *record.indirectObjectIdentityFileProviderIdentifier;
        const auto name = domains.constFind(domain);
        if (name == domains.cend()) {
            qCWarning(lcSharedLog).noquote() << "Coundn't find provider domain for " + Platform::SafeText::escaped(domain) + ".";
            continue;
        }
        parents.at(record.identifier, [&] { return displayName(record.identifier); })
            .children.append(Entry{record.access != KonsaAccess::none, *name, kKonsaServiceFileProviderDomain, false,
                                   false, record.identifier, record});
    }
    return tree;
}

void loadRevocableBookmarks(QList<App>& tree, const QList<BookmarkClient>& clients)
{
    for (App& app : tree)
        app.children.removeIf([](const Entry& entry) { return entry.isBookmark; });
    Parents parents(tree);
    for (const BookmarkClient& client : clients) {
        parents.at(client.applicationPath, [&] { return client.displayName; })
            .children.append(Entry{true, QStringLiteral("OTHER_DOCUMENTS"), client.bundleIdentifier, false, true,
                                   client.applicationPath, std::nullopt});
    }
}

void sortAndFilter(QList<App>& tree)
{
    tree.removeIf([](const App& app) { return app.children.isEmpty(); });
    sortByLocalizedName(tree, [](const App& app) { return app.name; });
}

QList<BookmarkClient> readBookmarkClients(const DisplayName& displayName)
{
    const std::optional<QVariantList> clients = Platform::bookmarks().clients();
    if (!clients) {
        qCWarning(lcSharedLog).noquote() << "The bookmark store gave no list of its clients; no app shows bookmarks.";
        return {};
    }
    QList<BookmarkClient> found;
    for (const QVariant& client : *clients) {
        if (client.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant identifier = client.toMap().value(Platform::RevocableBookmarkService::kClientBundleIdentifierKey);
        if (identifier.typeId() != QMetaType::QString)
            continue;
        const QString path = Platform::workspace().applicationPath(identifier.toString());
        if (path.isEmpty())
            continue;
        found.append({identifier.toString(), path, displayName(path)});
    }
    return found;
}

} // namespace FilesAndFoldersTree
