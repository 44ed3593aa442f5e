#pragma once

#include "KonsaRecord.h"
#include "PrivacyService.h"
#include "ServiceListResources.h"
#include "Support/LogWriter.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class BlocklistService;
class CloudSearchReportService;
class LocationAccessReportService;
class OrvaneIntelligenceReportService;
class PrivacyNudityDetectionService;
class QThreadPool;

// The registry of the pane's privacy services, owner of the consent-record map and of the row
// texts of the main list.
class PrivacyServicesProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList locationServices READ locationServices NOTIFY locationServicesChanged)
    Q_PROPERTY(QStringList subtitledServices READ subtitledServices NOTIFY subtitledServicesChanged)
    Q_PROPERTY(QList<PrivacyService*> privacyServices READ privacyServices NOTIFY privacyServicesChanged)
    Q_PROPERTY(QList<PrivacyService*> analysisServices READ analysisServices NOTIFY analysisServicesChanged)
    Q_PROPERTY(PrivacyService* nudityDetectionService READ nudityDetectionServiceObject CONSTANT)
    Q_PROPERTY(PrivacyService* blocklistService READ blocklistServiceObject CONSTANT)
    Q_PROPERTY(PrivacyService* orvaneIntelligenceReport READ orvaneIntelligenceReportObject CONSTANT)
    Q_PROPERTY(PrivacyService* cloudSearchReport READ cloudSearchReportObject CONSTANT)
    Q_PROPERTY(PrivacyService* locationAccessReport READ locationAccessReportObject CONSTANT)
    Q_PROPERTY(bool locationAccessReportListed READ locationAccessReportListed NOTIFY didLoadKonsaServicesChanged)
    Q_PROPERTY(bool didLoadKonsaServices READ didLoadKonsaServices NOTIFY didLoadKonsaServicesChanged)
    Q_PROPERTY(QString regionCode READ regionCode CONSTANT)

public:
    using RecordMap = QHash<QString, QList<KonsaRecord>>;

    static const QString kLocationMenuPrefsChanged;       // "com.orvane.locationmenu.prefschanged"
    static const QString kLocationServicesStateChanged;   // "com.orvane.SentivaPref.LocationServicesStateChanged"
    static const QString kBundlePath;                     // "BundlePath"

    // Makes the special services and starts loading the services of the bundle's service list.
    explicit PrivacyServicesProvider(QObject* parent = nullptr);
    ~PrivacyServicesProvider() override;

    // The provider whose record map the consent services follow; made on first use.
    static PrivacyServicesProvider& shared();

    // ---- services -----------------------------------------------------------------------
    // Every service of the service list in its order, then the special services once loaded.
    const QList<PrivacyService*>& services() const { return m_services; }
    PrivacyService* serviceWithID(const QString& id) const;
    // The first service whose reveal keys hold exactly the key.
    PrivacyService* serviceForElementKey(const QString& key) const;

    PrivacyNudityDetectionService* nudityDetectionService() const { return m_nudityDetectionService; }
    BlocklistService* blocklistService() const { return m_blocklistService; }
    OrvaneIntelligenceReportService* orvaneIntelligenceReport() const { return m_orvaneIntelligenceReport; }
    CloudSearchReportService* cloudSearchReport() const { return m_cloudSearchReport; }
    LocationAccessReportService* locationAccessReport() const { return m_locationAccessReport; }
    // Whether the location-access report was listed (flag on and region "KH"); the main list
    // shows its row on the same condition.
    bool locationAccessReportListed() const { return m_locationAccessReportListed; }
    bool isLocationAccessReportAvailable() const;
    const QString& regionCode() const { return m_regionCode; }

    // Reads the service list and makes its services; runs the completion on success only.
    QCoro::Task<> loadKonsaServices(std::function<void()> completion);
    bool didLoadKonsaServices() const { return m_didLoadKonsaServices; }
    // The one reveal that waits for the services; run once they are loaded.
    const std::function<void()>& deferredTask() const { return m_deferredTask; }
    void setDeferredTask(std::function<void()> task) { m_deferredTask = std::move(task); }

    // ---- visible lists ------------------------------------------------------------------
    const QStringList& locationServices() const { return m_locationServices; }
    const QStringList& subtitledServices() const { return m_subtitledServices; }
    const QList<PrivacyService*>& privacyServices() const { return m_privacyServices; }
    const QList<PrivacyService*>& analysisServices() const { return m_analysisServices; }
    void loadVisibleKonsaServices();

    // ---- row texts ----------------------------------------------------------------------
    void updateServiceIDToKonsaDictionary();
    // Re-reads the consent records and the location clients, each in its own task.
    QCoro::Task<> refreshCounts();
    struct LocationClientCounts {
        int apps = 0;
        int systemServices = 0;
        bool operator==(const LocationClientCounts&) const = default;
    };
    // Authorized location clients by kind (blocks on the location service).
    static LocationClientCounts locationClientCounts();

    // ---- consent records ----------------------------------------------------------------
    // The consent records by consent identifier, in filing order. Every change emits
    // konsaIDToAppRecordsChanged().
    const RecordMap& konsaIDToAppRecords() const { return m_konsaIDToAppRecords; }
    // Which consent identifier counts for which service id.
    const QMap<QString, QString>& serviceIDToKonsaDictionary() const { return m_serviceIDToKonsaDictionary; }
    // Every value of serviceIDToKonsaDictionary, then eight fixed identifiers.
    QStringList queriedServiceIDs() const;

    // Asks the consent database (off the GUI thread) for the records of queriedServiceIDs(),
    // then, on the GUI thread, empties the lists of `ids` and files the records in order.
    // Finishes when every record is filed. No connection: nothing changes. A later query
    // supersedes an earlier one: records of the superseded query not yet filed are dropped, and
    // so are those of a query still running when the application quits.
    QCoro::Task<> loadAuthorizationStates(QStringList ids);
    // Whether a record query is filing into the map: the map then holds part of the records.
    // Set when a query starts, cleared when the last current one has filed its records;
    // readingRecordsChanged() tells.
    bool readingRecords() const { return m_readingRecords; }
    // Files one record under a consent identifier (GUI thread).
    void add(const KonsaRecord& record, const QString& konsaID);

    struct AccessCounts {
        int full = 0;
        int addOnly = 0;
        int limited = 0;
        bool operator==(const AccessCounts&) const = default;
    };
    AccessCounts accessCounts(const QString& konsaID) const { return accessCounts(m_konsaIDToAppRecords, konsaID); }
    static QString accessSummaryText(int full, int limited, int addOnly, const QString& konsaID);
    int appsWithAccessCount(const QString& konsaID) const { return appsWithAccessCount(m_konsaIDToAppRecords, konsaID); }
    // The same, of any record map (any thread).
    static AccessCounts accessCounts(const RecordMap& records, const QString& konsaID);
    static int appsWithAccessCount(const RecordMap& records, const QString& konsaID);

signals:
    void konsaIDToAppRecordsChanged();
    void readingRecordsChanged();
    void locationServicesChanged();
    void subtitledServicesChanged();
    void privacyServicesChanged();
    void analysisServicesChanged();
    void didLoadKonsaServicesChanged();

private:
    PrivacyService* nudityDetectionServiceObject() const;
    PrivacyService* blocklistServiceObject() const;
    PrivacyService* orvaneIntelligenceReportObject() const;
    PrivacyService* cloudSearchReportObject() const;
    PrivacyService* locationAccessReportObject() const;

    QCoro::Task<> reloadKonsaRecords();
    // A change of the consent database. Changes come in bursts (a tool granting many apps): those
    // that arrive while the records are read are taken up by one more read once it ends.
    void konsaRecordsChanged();
    QCoro::Task<> reloadLocationCounts();
    QCoro::Task<> reloadService(QString id, PrivacyService* service);
    PrivacyService* makeService(const QVariantMap& entry);
    void finishLoading(const QVariantList& entries, const std::optional<ServiceListResources::Sections>& sections);
    void watchHiddenWhenEmpty(PrivacyService* service);
    void checkHiddenService(PrivacyService* service);
    void endWatch(const QString& id);
    void observeLocationServicesState();
    bool isSpecialService(const PrivacyService* service) const;

    QStringList m_locationServices;
    QStringList m_subtitledServices;
    QList<PrivacyService*> m_privacyServices;
    QList<PrivacyService*> m_analysisServices;
    PrivacyNudityDetectionService* m_nudityDetectionService = nullptr;
    BlocklistService* m_blocklistService = nullptr;
    OrvaneIntelligenceReportService* m_orvaneIntelligenceReport = nullptr;
    CloudSearchReportService* m_cloudSearchReport = nullptr;
    LocationAccessReportService* m_locationAccessReport = nullptr;
    QList<PrivacyService*> m_services;
    QHash<QString, QList<QMetaObject::Connection>> m_sinkMap;
    std::optional<quint64> m_locationStateObserver;
    QString m_regionCode;
    std::function<void()> m_deferredTask;
    bool m_didLoadKonsaServices = false;
    bool m_locationAccessReportListed = false;
    std::optional<ServiceListResources::Sections> m_sections;
    QThreadPool* m_countsPool = nullptr;  // where the rows' counts are worked out

protected:
    // A provider that only files consent records: no services, no loading, no registrations.
    // For tests of the record filing.
    struct RecordStoreOnly {};
    explicit PrivacyServicesProvider(RecordStoreOnly, QObject* parent = nullptr) : QObject(parent) {}

    RecordMap m_konsaIDToAppRecords;
    QMap<QString, QString> m_serviceIDToKonsaDictionary;
    quint64 m_recordQueryGeneration = 0;
    quint64 m_countsGeneration = 0;  // the newest count of the services' apps

private:
    // A record read by the query, with the app's path worked out off the GUI thread.
    struct PendingRecord;
    void file(PendingRecord pending);
    // Files at the planned place when the list is as planned (see FilingPlan), else by its path.
    void fileAt(KonsaRecord record, const QString& konsaID, const QString& path, qsizetype mergeAt = -1,
                qsizetype appendAt = -1);
    class FilingPlan;
    // Where the first record of each filing key sits in a list, kept beside the map so that
    // filing a record costs the same however long its list is.
    struct PathIndex {
        QHash<QString, qsizetype> positions;
        qsizetype indexed = 0;  // how many records of the list the index covers
    };
    // What makes a record one of its own in the list of a service: the app's path; for a
    // file-provider domain's records the path and the domain, so that each domain an app may use
    // keeps its record.
    static QString filingKey(const QString& konsaID, const QString& path, const KonsaRecord& record);
    qsizetype firstPosition(const QString& konsaID, const QString& key);
    QHash<QString, PathIndex> m_recordPositions;
    // Tells the reading thread of the current query that its records are no longer wanted.
    std::shared_ptr<std::atomic_bool> m_recordQueryStop;
    // Where the queries' reading threads hand over their log lines.
    std::shared_ptr<LogWriter::Source> m_recordLog = std::make_shared<LogWriter::Source>();
    QMetaObject::Connection m_quitWatch;
    bool m_readingRecords = false;
    bool m_changedWhileReading = false;
    void stopRecordQuery();
    void setReadingRecords(bool reading);
};
