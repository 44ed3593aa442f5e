#pragma once

#include "FilesAndFoldersTree.h"
#include "Platform/FileProviderService.h"
#include "Platform/NotificationCenter.h"
#include "Privacy/Framework/KonsaServiceWithHierarchy.h"
#include "Support/PendingLoads.h"

#include <qcoro/qcorotask.h>

#include <memory>

// Files and folders: under each app, its full disk access, or else the folders and volumes it
// may use, then the file-provider domains it may use and the documents it holds revocable
// bookmarks for. The tree is built anew from every record map the shared provider publishes;
// the bookmark rows are refreshed whenever the set of apps holding bookmarks changes, and the
// domain rows carry the names the file-provider service reports. A switch or Remove changes the
// consent database or the bookmark store, and the tree shows the result once it is rebuilt.
class KonsaServiceSystemPolicyAllFiles : public KonsaServiceWithHierarchy {
    Q_OBJECT

public:
    explicit KonsaServiceSystemPolicyAllFiles(QObject* parent = nullptr);
    ~KonsaServiceSystemPolicyAllFiles() override;

    void loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current) override;
    // The tree is built for the page once it opens, or once someone reads it.
    void makeRows(bool now) override;
    ServiceContentView contentView() override;
    // Remove is disabled without a row, for the full-disk row (locked) and for a row a profile
    // forces.
    bool isRemoveDisabled(const std::optional<QString>& id) const override;
    // After an administrator authorized it: forgets every consent the row lists (for an app,
    // all of its rows, full disk included) and revokes its bookmarks.
    void removeRow(const std::optional<QString>& id) override;

    // The first row with that id: an app, or else one of its rows, app by app.
    RowDescription* rowDescription(const std::optional<QString>& id) const;
    // The domains the file-provider service last reported.
    const Platform::FileProviderService::Domains& providerDomainsByID() const { return m_providerDomainsByID; }
    // Reads who holds bookmarks again and replaces the bookmark rows of the tree shown.
    QCoro::Task<> reloadRevocableBookmarks();

private:
    // Begins monitoring the domains (again): its first report tells the domains as they are now.
    void monitorDomains();
    // A report of the domains: the first one lets the tree be built, a change rebuilds it, and
    // so does the awaited report of a monitoring begun again for records naming unknown domains.
    void domainsReported(const std::optional<Platform::FileProviderService::Domains>& domains, quint64 monitoring);
    // Builds the records, unless they name a domain not reported yet and the domains known
    // were not read by a monitoring begun after the records came: then the domains are read again.
    void buildOrAwaitDomains(quint64 monitoring);
    // Whether a file-provider grant of the map names a domain not reported yet.
    bool namesUnknownDomain(const RecordMap& current) const;
    QCoro::Task<> buildContent(RecordMap current);
    void publishTree(const QList<FilesAndFoldersTree::App>& tree);
    void applyBookmarkClients(const QList<FilesAndFoldersTree::BookmarkClient>& clients);

    std::shared_ptr<Platform::FileProviderService> m_fileProvider;
    std::shared_ptr<Platform::FileProviderService::MonitoringContext> m_monitoringContext;
    std::shared_ptr<Platform::NotificationCenter> m_distributedCenter;
    Platform::NotificationCenter::Token m_bookmarkWatch = 0;
    Platform::FileProviderService::Domains m_providerDomainsByID;
    PendingLoads::Token m_domainsLoading;  // until the first report of the domains
    bool m_domainsReported = false;
    // Monitorings are numbered; records naming an unknown domain wait for the first report of a
    // monitoring begun after they came, since the report of a new domain may still be on its way.
    quint64 m_monitorings = 0;
    quint64 m_awaitedMonitoring = 0;  // none: 0
    quint64 m_recordsMonitoring = 0;  // the last monitoring begun before the records came
    std::optional<RecordMap> m_records;    // the map of the last build
    quint64 m_buildGeneration = 0;
    // Reads of the bookmark store are numbered; the tree shows the newest one that finished.
    quint64 m_bookmarkReads = 0;
    quint64 m_bookmarkShown = 0;
    QList<FilesAndFoldersTree::BookmarkClient> m_bookmarkClients;
};
