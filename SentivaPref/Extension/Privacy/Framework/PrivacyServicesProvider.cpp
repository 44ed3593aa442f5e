/*
 * Keeps the registry of privacy services and fills in the texts of their rows. The constructor
 * makes the special services, starts loading the listed ones and subscribes to consent and
 * location changes. A consent change leads to reloadKonsaRecords(), which reads the records into
 * the map, counts on a worker thread and sets the texts back on the GUI thread;
 * reloadLocationCounts() does the like for the location rows. Both may resume after the provider
 * is gone, so they check for it after each wait. Consent rows get a text only if
 * updateServiceIDToKonsaDictionary() has mapped their id.
 */
#include "PrivacyServicesProvider.h"

#include "KonsaService.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Support/Logging.h"
#include "Support/PreferenceValue.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/PrivacyNudityDetectionService.h"
#include "Platform/Defaults.h"
#include "Platform/DeviceFacts.h"
#include "Platform/LocationService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "KonsaServiceIDs.h"
#include "Support/LocalizedFormat.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

const QString PrivacyServicesProvider::kLocationMenuPrefsChanged = QStringLiteral("com.orvane.locationmenu.prefschanged");
const QString PrivacyServicesProvider::kLocationServicesStateChanged =
    QStringLiteral("com.orvane.SentivaPref.LocationServicesStateChanged");
const QString PrivacyServicesProvider::kBundlePath = QStringLiteral("BundlePath");

namespace {
// The provider the consent services follow: the pane model's, once there is one.
PrivacyServicesProvider* s_shared = nullptr;
const QString kLocationMenuDomain = QStringLiteral("com.orvane.locationmenu");
const QString kShowSystemServices = QStringLiteral("ShowSystemServices");
} // namespace

PrivacyServicesProvider::PrivacyServicesProvider(QObject* parent)
    : QObject(parent)
    , m_nudityDetectionService(new PrivacyNudityDetectionService(this))
    , m_blocklistService(new BlocklistService(this))
    , m_orvaneIntelligenceReport(new OrvaneIntelligenceReportService(this))
    , m_cloudSearchReport(new CloudSearchReportService(this))
    , m_locationAccessReport(new LocationAccessReportService(this))
    , m_regionCode(Platform::deviceFacts().regionCode())
    , m_countsPool(new QThreadPool(this))
{
    // With one thread the counts run one after another in the order they were started.
    m_countsPool->setMaxThreadCount(1);
    // The pane has one provider: the first one made is the one every consent service follows.
    if (!s_shared)
        s_shared = this;
    // The flag is set before the signal and the task, so both already see the services as loaded.
    // The task is looked up when loading ends, so one set while loading still runs.
    loadKonsaServices([this] {
        m_didLoadKonsaServices = true;
        emit didLoadKonsaServicesChanged();
        if (m_deferredTask)
            m_deferredTask();
    });
    Platform::systemCenter().addObserver(PrivacyService::kKonsaAccessChanged, this,
                                         [this](const QString&, const QVariantMap&) { konsaRecordsChanged(); });
    Platform::systemCenter().addObserver(kLocationMenuPrefsChanged, this,
                                         [this](const QString&, const QVariantMap&) { reloadLocationCounts(); });
}

// Registrations and watches end with this object. A query still reading is stopped, and the log
// lines it handed over are written before the provider goes.
PrivacyServicesProvider::~PrivacyServicesProvider()
{
    // A provider that never became the shared one must leave the pointer alone.
    if (s_shared == this)
        s_shared = nullptr;
    stopRecordQuery();
    m_recordLog->close();
}

// The provider made here has no parent. One constructed later does not replace it, because the
// constructor fills the pointer only while it is null.
PrivacyServicesProvider& PrivacyServicesProvider::shared()
{
    if (!s_shared)
        s_shared = new PrivacyServicesProvider;
    return *s_shared;
}

// Gives null for an unknown id; the reloads below then skip that row.
PrivacyService* PrivacyServicesProvider::serviceWithID(const QString& id) const
{
    for (PrivacyService* service : m_services) {
        if (service->id() == id)
            return service;
    }
    return nullptr;
}

PrivacyService* PrivacyServicesProvider::serviceForElementKey(const QString& key) const
{
    for (PrivacyService* service : m_services) {
        if (service->elementKey() && service->elementKey()->contains(key))
            return service;
    }
    return nullptr;
}

// The header only forward-declares these classes. Converting to the base pointer needs their full
// definitions, so these getters stand here.
PrivacyService* PrivacyServicesProvider::nudityDetectionServiceObject() const { return m_nudityDetectionService; }
PrivacyService* PrivacyServicesProvider::blocklistServiceObject() const { return m_blocklistService; }
PrivacyService* PrivacyServicesProvider::orvaneIntelligenceReportObject() const { return m_orvaneIntelligenceReport; }
PrivacyService* PrivacyServicesProvider::cloudSearchReportObject() const { return m_cloudSearchReport; }
PrivacyService* PrivacyServicesProvider::locationAccessReportObject() const { return m_locationAccessReport; }

// Compares the objects themselves, not their ids, so the answer does not depend on whether the
// service is in m_services.
bool PrivacyServicesProvider::isSpecialService(const PrivacyService* service) const
{
    return service == m_nudityDetectionService || service == m_blocklistService || service == m_orvaneIntelligenceReport
           || service == m_cloudSearchReport || service == m_locationAccessReport;
}

// Built afresh from m_services, so it has to run again when that list changes. The fixed entries
// are inserted last and therefore win over a consent service with the same id.
void PrivacyServicesProvider::updateServiceIDToKonsaDictionary()
{
    QMap<QString, QString> map;
    for (PrivacyService* service : std::as_const(m_services)) {
        if (auto* konsaService = qobject_cast<KonsaService*>(service))
            map.insert(konsaService->id(), konsaService->konsaID());
    }
    // Services whose counts come from another consent than their own, or that are no consent service.
    map.insert(QStringLiteral("CALENDARS"), KonsaServiceID::kKonsaServiceCalendar);
    map.insert(QStringLiteral("FILE_ACCESS_COMBINED"), KonsaServiceID::kKonsaServiceSystemPolicyDocumentsFolder);
    map.insert(QStringLiteral("PHOTOS"), KonsaServiceID::kKonsaServicePhotos);
    map.insert(QStringLiteral("SCREENANDAUDIOCAPTURE"), KonsaServiceID::kKonsaServiceScreenCapture);
    map.insert(QStringLiteral("AUTOMATION"), KonsaServiceID::kKonsaServiceOrvaneEvents);
    // Replaced in one step, so ids of services no longer listed do not linger.
    m_serviceIDToKonsaDictionary = map;
}

// QCoro tasks start at once and go on when the returned object is dropped. Both reloads therefore
// run side by side, and this task is finished without waiting for either text.
QCoro::Task<> PrivacyServicesProvider::refreshCounts()
{
    reloadKonsaRecords();
    reloadLocationCounts();
    co_return;
}

void PrivacyServicesProvider::konsaRecordsChanged()
{
    // Ten changes during one read set the same flag ten times and cost one further read, which
    // reloadKonsaRecords() starts when it sees the flag.
    if (m_readingRecords) {
        m_changedWhileReading = true;
        return;
    }
    reloadKonsaRecords();
}

QCoro::Task<> PrivacyServicesProvider::reloadKonsaRecords()
{
    // The coroutine can outlive the provider, so after each wait this pointer is tested before a
    // member is touched.
    QPointer<PrivacyServicesProvider> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("consent records"));
    const QStringList ids = queriedServiceIDs();
    m_changedWhileReading = false;  // this read sees them
    co_await loadAuthorizationStates(ids);
    if (!self)
        co_return;
    // The records changed while they were read: what was read may be stale, the next read is not.
    if (std::exchange(self->m_changedWhileReading, false)) {
        // Started without waiting: this task ends here and leaves the counting to the new one.
        self->reloadKonsaRecords();
        co_return;
    }

    // The rows' counts, worked out off the GUI thread from the records as filed now; a count
    // started later wins.
    struct Counted {
        // A service may be deleted while the worker counts; its entry is then skipped when the
        // texts are set.
        QPointer<PrivacyService> service;
        QString konsaID;
        bool summary = false;  // the subtitled row's summary, else the labeled row's count
        int apps = 0;
        AccessCounts access;
    };
    QList<Counted> counted;
    // An id with no consent identifier or no service gets no entry, so its text stays as it was. A
    // service in both lists gets two entries, one for each text.
    for (const QString& id : std::as_const(m_subtitledServices)) {
        const auto konsaID = m_serviceIDToKonsaDictionary.constFind(id);
        if (konsaID != m_serviceIDToKonsaDictionary.cend())
            if (PrivacyService* service = serviceWithID(id))
                counted.append(Counted{service, *konsaID, true, 0, {}});
    }
    for (PrivacyService* service : std::as_const(m_privacyServices)) {
        const auto konsaID = m_serviceIDToKonsaDictionary.constFind(service->id());
        if (konsaID != m_serviceIDToKonsaDictionary.cend())
            counted.append(Counted{service, *konsaID, false, 0, {}});
    }
    // If this run takes number 5 and another takes 6 while it waits, 5 no longer matches on
    // resuming and its results are dropped.
    const quint64 generation = ++m_countsGeneration;
    // Awaited as a named future: a temporary with a destructor inside an awaited expression is
    // destroyed twice by this compiler.
    // On a thread of their own: the services' list builds, started as the records came, fill the
    // shared pool, and the counts of the main list are not to wait behind them.
    QThreadPool* pool = m_countsPool ? m_countsPool : QThreadPool::globalInstance();
    // The worker gets its own copy of the map. Qt shares the data until one side writes, so the
    // copy is cheap, and records filed meanwhile do not reach the worker.
    QFuture<QList<Counted>> counting = QtConcurrent::run(pool, [counted, records = m_konsaIDToAppRecords]() mutable {
        for (Counted& count : counted) {
            if (count.summary)
                count.access = accessCounts(records, count.konsaID);
            else
                count.apps = appsWithAccessCount(records, count.konsaID);
        }
        return counted;
    });
    counted = co_await counting;
    // The provider is tested first, because the generation is one of its members.
    if (!self || generation != m_countsGeneration)
        co_return;
    for (const Counted& count : std::as_const(counted)) {
        if (!count.service)
            continue;
        // accessSummaryText() takes limited before addOnly, while AccessCounts declares them the
        // other way round. All are ints, so a swap would compile unnoticed.
        if (count.summary)
            count.service->setSubtitledContent(
                accessSummaryText(count.access.full, count.access.limited, count.access.addOnly, count.konsaID));
        else
            count.service->setLabeledContent(formattedCount(count.apps));
    }
}

// Touches no member, so reloadLocationCounts() can run it on a worker thread. Three authorized
// apps, one unauthorized app and two authorized daemons give apps 3 and systemServices 2. If the
// client list can't be had, both stay 0.
PrivacyServicesProvider::LocationClientCounts PrivacyServicesProvider::locationClientCounts()
{
    auto& location = Platform::location();
    LocationClientCounts counts;
    const std::optional<QVariantMap> clients = location.clients();
    if (!clients)
        return counts;
    for (const QVariant& value : *clients) {
        // Entries that are not maps, or whose bundle path is not a string, are left out before
        // they are classified.
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap client = value.toMap();
        if (client.value(kBundlePath).typeId() != QMetaType::QString)
            continue;
        const int entityClass = location.primaryEntityClass(client);
        const bool isApp = entityClass == Platform::LocationService::kEntityClassApp
                           || entityClass == Platform::LocationService::kEntityClassAppExtension;
        const bool isSystem = entityClass == Platform::LocationService::kEntityClassSystemService
                              || entityClass == Platform::LocationService::kEntityClassSystemDaemon
                              || entityClass == Platform::LocationService::kEntityClassSystemPlugin;
        // A client of some other class counts as neither kind, even when it is authorized.
        if ((!isApp && !isSystem) || !location.isAuthorized(client))
            continue;
        if (isApp)
            ++counts.apps;
        else
            ++counts.systemServices;
    }
    return counts;
}

QCoro::Task<> PrivacyServicesProvider::reloadLocationCounts()
{
    // Carries everything the text needs out of the worker at once, so the GUI thread asks the
    // location service nothing.
    struct Reading {
        bool enabled = false;
        LocationClientCounts counts;
        bool showSystemServices = false;
    };
    QPointer<PrivacyServicesProvider> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("location counts"));
    QFuture<Reading> future = QtConcurrent::run([] {
        Reading r;
        r.enabled = Platform::location().locationServicesEnabled();
        // When the services are off the text needs no counts, so the client list is not read.
        if (!r.enabled)
            return r;
        r.counts = locationClientCounts();
        r.showSystemServices =
            booleanFromNumber(Platform::defaults().value(kLocationMenuDomain, kShowSystemServices)).value_or(false);
        return r;
    });
    const Reading reading = co_await future;
    if (!self)
        co_return;

    // With 3 apps and 2 system services the rows show the count 5 when system services are shown
    // and 3 otherwise. Each location row gets the same text.
    QString text;
    if (!reading.enabled) {
        //: Location Services off state
        //% "Off"
        text = qtTrId("Off");
    } else if (reading.showSystemServices) {
        text = formattedCount(reading.counts.apps + reading.counts.systemServices);
    } else {
        text = formattedCount(reading.counts.apps);
    }
    for (const QString& id : std::as_const(m_locationServices)) {
        if (PrivacyService* service = serviceWithID(id))
            service->setLabeledContent(text);
    }
}

void PrivacyServicesProvider::observeLocationServicesState()
{
    // Registers once; without this test a second call would add an observer and each state change
    // would start two reloads.
    if (m_locationStateObserver)
        return;
    QPointer<PrivacyServicesProvider> self(this);
    m_locationStateObserver =
        Platform::localCenter().addObserver(kLocationServicesStateChanged, this, [self](const QString&, const QVariantMap&) {
            if (self)
                self->reloadLocationCounts();
        });
}
