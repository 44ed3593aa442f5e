#include "KonsaServiceSystemPolicyAllFiles.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/RevocableBookmarkService.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceEntry.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/FSUtil.h"
#include "Support/GuiThread.h"
#include "Support/LogFormat.h"
#include "Support/Logging.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

using namespace FilesAndFoldersTree;

namespace {
//% "Files & Folders"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED");
//% "The apps below may use the files and folders switched on for them."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_SUMMARY");
//% "No app has asked to use files and folders yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_EMPTY_APP_LIST");
//% "“%1” can use these files and folders after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_QUIT_ALLOW_TITLE");
//% "“%1” can keep using these files and folders until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("FILE_ACCESS_COMBINED_QUIT_REVOKE_TITLE");

// The domains by identifier, in the identifiers' order.
QString describe(const Platform::FileProviderService::Domains& domains)
{
    QList<std::pair<QString, QString>> entries;
    entries.reserve(domains.size());
    for (auto it = domains.cbegin(); it != domains.cend(); ++it)
        entries.append({it.key(), LogFormat::quoted(it->displayName)});
    std::sort(entries.begin(), entries.end());
    return LogFormat::map(entries);
}

RowDescription* makeChild(const Entry& entry)
{
    return new RowDescription(nullptr,
                              new KonsaServiceEntry(entry.state, entry.name, entry.konsaService, entry.isLocked,
                                                    entry.isBookmark, entry.applicationPath, entry.konsaRecord),
                              std::nullopt);
}

// An app's row: a header with no switch of its own, its children below it.
RowDescription* makeParent(const QString& path, const QString& name, QList<RowDescription*> children)
{
    return new RowDescription(new ApplicationItem(path, name, /*isLocked*/ false, /*isHeader*/ true, {}), nullptr,
                              std::move(children));
}

} // namespace

KonsaServiceSystemPolicyAllFiles::KonsaServiceSystemPolicyAllFiles(QObject* parent)
    : KonsaServiceWithHierarchy(KonsaServiceID::kKonsaServiceSystemPolicyAllFiles, QStringLiteral("FILE_ACCESS_COMBINED"), IconSource::named(QStringLiteral("privacy-filesandfolders")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_FilesAndFolders"), QStringLiteral("Privacy_DesktopFolder"), QStringLiteral("Privacy_DocumentsFolder"), QStringLiteral("Privacy_DownloadsFolder"), QStringLiteral("Privacy_NetworkVolume"), QStringLiteral("Privacy_RemovableVolume")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
    , m_fileProvider(Platform::services().fileProvider)
    , m_distributedCenter(Platform::services().distributedCenter)
    , m_domainsLoading(PendingLoads::shared().begin(QStringLiteral("file-provider domains of ") + name()))
{
    monitorDomains();
    m_bookmarkWatch = m_distributedCenter->addObserver(Platform::RevocableBookmarkService::kClientsChangedNotification,
                                                       this, [this](const QString&, const QVariantMap&) {
                                                           reloadRevocableBookmarks();
                                                       });
}

KonsaServiceSystemPolicyAllFiles::~KonsaServiceSystemPolicyAllFiles()
{
    m_fileProvider->endMonitoringDomains(m_monitoringContext);
    m_distributedCenter->removeObserver(m_bookmarkWatch);
}

void KonsaServiceSystemPolicyAllFiles::monitorDomains()
{
    if (m_monitoringContext)
        m_fileProvider->endMonitoringDomains(m_monitoringContext);
    // Reports come on any thread; the domains are kept on the GUI thread. Monitoring ends before
    // this object goes, so no report reaches it afterwards.
    const quint64 monitoring = ++m_monitorings;
    QPointer<KonsaServiceSystemPolicyAllFiles> self(this);
    m_monitoringContext = m_fileProvider->beginMonitoringDomains(
        [self, monitoring](std::optional<Platform::FileProviderService::Domains> domains, std::optional<Platform::Error>) {
            if (domains)
                qCInfo(lcSharedLog).noquote() << "providerDomainsByID: " + describe(*domains);
            Sentiva::runOnGuiThread([self, domains, monitoring] {
                if (self)
                    self->domainsReported(domains, monitoring);
            });
        });
}

void KonsaServiceSystemPolicyAllFiles::domainsReported(const std::optional<Platform::FileProviderService::Domains>& domains,
                                                       quint64 monitoring)
{
    const bool first = !std::exchange(m_domainsReported, true);
    m_domainsLoading.reset();
    // A report without domains leaves the known ones as they are.
    const bool changed = domains && *domains != m_providerDomainsByID;
    if (changed)
        m_providerDomainsByID = *domains;
    const bool awaited = m_awaitedMonitoring != 0 && monitoring == m_awaitedMonitoring;
    if (m_awaitedMonitoring != 0 && !awaited)
        return;  // the awaited report builds the records
    m_awaitedMonitoring = 0;
    // Records that came before the first report are built now; grants towards a domain that
    // appeared or went show as they are now.
    if (m_records && (first || changed || awaited) && rowsAreWanted())
        buildOrAwaitDomains(monitoring);
}

void KonsaServiceSystemPolicyAllFiles::buildOrAwaitDomains(quint64 monitoring)
{
    // A grant towards a domain not reported yet may have come before the report of its domain:
    // unless these domains were read after the records came, they are read again, and the
    // records built with what that read finds.
    if (monitoring <= m_recordsMonitoring && namesUnknownDomain(*m_records)) {
        monitorDomains();
        m_awaitedMonitoring = m_monitorings;
        return;
    }
    buildContent(*m_records);
}

bool KonsaServiceSystemPolicyAllFiles::namesUnknownDomain(const RecordMap& current) const
{
    const auto records = current.constFind(KonsaServiceID::kKonsaServiceFileProviderDomain);
    if (records == current.cend())
        return false;
    return std::any_of(records->cbegin(), records->cend(), [this](const KonsaRecord& record) {
        const auto& domain = record.indirectObjectIdentityFileProviderIdentifier;
        return domain && !m_providerDomainsByID.contains(*domain);
    });
}

void KonsaServiceSystemPolicyAllFiles::loadAppListIfNeeded(const RecordMap&, const RecordMap& current)
{
    m_records = current;
    m_recordsMonitoring = m_monitorings;
    if (!rowsAreWanted()) {
        setRowsDue();  // built when the page opens
        return;
    }
    makeRows(false);
}

void KonsaServiceSystemPolicyAllFiles::makeRows(bool)
{
    // Built once the domains are known, so that their grants are not taken for unknown ones.
    if (m_records && m_domainsReported && m_awaitedMonitoring == 0)
        buildOrAwaitDomains(m_monitorings);
}

QCoro::Task<> KonsaServiceSystemPolicyAllFiles::buildContent(RecordMap current)
{
    const quint64 generation = ++m_buildGeneration;
    const quint64 read = ++m_bookmarkReads;
    QPointer<KonsaServiceSystemPolicyAllFiles> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("app list of ") + name());

    DomainNames domains;
    for (auto it = m_providerDomainsByID.cbegin(); it != m_providerDomainsByID.cend(); ++it)
        domains.insert(it.key(), it->displayName);
    struct Built {
        QList<App> tree;
        QList<BookmarkClient> clients;
    };
    QFuture<Built> building = QtConcurrent::run([current = std::move(current), domains] {
        Built built;
        built.tree = build(current, domains, &FSUtil::displayName);
        built.clients = readBookmarkClients(&FSUtil::displayName);
        loadRevocableBookmarks(built.tree, built.clients);
        sortAndFilter(built.tree);
        return built;
    });
    Built built = co_await building;
    if (!self || generation != m_buildGeneration)
        co_return;  // gone, or newer records are being built

    if (read > m_bookmarkShown) {
        m_bookmarkShown = read;
        m_bookmarkClients = built.clients;
    } else {
        // A newer read of the bookmark store finished while this build ran: its rows win.
        loadRevocableBookmarks(built.tree, m_bookmarkClients);
        sortAndFilter(built.tree);
    }
    publishTree(built.tree);
}

void KonsaServiceSystemPolicyAllFiles::publishTree(const QList<App>& tree)
{
    QList<RowDescription*> rows;
    rows.reserve(tree.size());
    for (const App& app : tree) {
        QList<RowDescription*> children;
        children.reserve(app.children.size());
        for (const Entry& entry : app.children)
            children.append(makeChild(entry));
        rows.append(makeParent(app.path, app.name, std::move(children)));
    }
    publishContent(rows);
}

QCoro::Task<> KonsaServiceSystemPolicyAllFiles::reloadRevocableBookmarks()
{
    if (!rowsAreWanted())
        co_return;  // the tree, once built, reads them
    const quint64 read = ++m_bookmarkReads;
    QPointer<KonsaServiceSystemPolicyAllFiles> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("bookmarks of ") + name());
    QFuture<QList<BookmarkClient>> reading = QtConcurrent::run([] { return readBookmarkClients(&FSUtil::displayName); });
    const QList<BookmarkClient> clients = co_await reading;
    if (!self || read <= m_bookmarkShown)
        co_return;  // gone, or a newer read is shown already
    m_bookmarkShown = read;
    m_bookmarkClients = clients;
    applyBookmarkClients(clients);
}

void KonsaServiceSystemPolicyAllFiles::applyBookmarkClients(const QList<BookmarkClient>& clients)
{
    // Applied to the tree shown now, never to an older copy: the other rows stay as they are.
    QList<RowDescription*> rows = content();
    QHash<QString, RowDescription*> byPath;
    for (RowDescription* row : std::as_const(rows)) {
        row->removeBookmarkChildren();
        byPath.insert(row->application()->path(), row);
    }
    for (const BookmarkClient& client : clients) {
        RowDescription*& parent = byPath[client.applicationPath];
        if (!parent) {
            parent = makeParent(client.applicationPath, client.displayName, {});
            rows.append(parent);
        }
        parent->appendChild(makeChild(Entry{true, QStringLiteral("OTHER_DOCUMENTS"), client.bundleIdentifier, false, true,
                                            client.applicationPath, std::nullopt}));
    }
    rows.removeIf([](RowDescription* row) {
        const bool childless = !row->children() || row->children()->isEmpty();
        if (childless && !row->parent())
            row->deleteLater();  // made here and never shown
        return childless;
    });
    sortByLocalizedName(rows, [](const RowDescription* row) { return row->application()->name(); });
    publishContent(rows);
}

RowDescription* KonsaServiceSystemPolicyAllFiles::rowDescription(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    for (RowDescription* row : content()) {
        if (row->id() == *id)
            return row;
        for (RowDescription* child : row->children().value_or(QList<RowDescription*>())) {
            if (child->id() == *id)
                return child;
        }
    }
    return nullptr;
}

bool KonsaServiceSystemPolicyAllFiles::isRemoveDisabled(const std::optional<QString>& id) const
{
    const RowDescription* row = rowDescription(id);
    if (!row)
        return true;
    if (row->application())
        return false;
    // The platform never removes a consent a profile set.
    return row->service() && (row->service()->isLocked() || row->service()->isManaged());
}

void KonsaServiceSystemPolicyAllFiles::removeRow(const std::optional<QString>& id)
{
    if (!rowDescription(id))
        return;
    // Forgetting consents is as much a change as switching them: an administrator authorizes it.
    QPointer<KonsaServiceSystemPolicyAllFiles> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, id](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error, QWindow*) {
            if (!authorization || error) {
                qCWarning(lcSharedLog).noquote()
                    << "Authentication error: " + (error ? error->description() : QStringLiteral("no authorization"));
                return;
            }
            Sentiva::runOnGuiThread([self, id] {
                // The row as the tree shows it now: it may have been rebuilt meanwhile.
                if (RowDescription* row = self ? self->rowDescription(id) : nullptr)
                    row->removeRecursively();
            });
        });
}

ServiceContentView KonsaServiceSystemPolicyAllFiles::contentView()
{
    // No load of its own: the tree comes with the records, built from now on.
    wantRows(false);
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFilesView.qml")), this};
}
