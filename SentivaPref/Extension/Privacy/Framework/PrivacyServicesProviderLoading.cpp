// Loading the bundle's service list, and the visible lists of the main list.

#include "PrivacyServicesProvider.h"

#include "Privacy/ConsentPanes/KonsaServiceAccessibility.h"
#include "Privacy/ConsentPanes/KonsaServiceCamera.h"
#include "Privacy/ConsentPanes/KonsaServiceMicrophone.h"
#include "Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFiles.h"
#include "Privacy/ConsentPanes/PrivacyCalendarItem.h"
#include "Privacy/ConsentPanes/PrivacyPasteboardItem.h"
#include "Privacy/ConsentPanes/PrivacyRecordingService.h"
#include "Support/FeatureFlags.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/ConsentPanes/KonsaServiceAutomation.h"
#include "Privacy/KonsaServiceDeveloperTools/KonsaServiceDeveloperTools.h"
#include "Support/Localization.h"
#include "Support/LocalizedStandardCompare.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Support/Logging.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/PrivacyAdvertisingService.h"
#include "Privacy/OtherSettings/PrivacyAnalyticsService.h"
#include "Privacy/OtherSettings/PrivacyLocalNetworkService.h"
#include "Privacy/OtherSettings/PrivacyNudityDetectionService.h"
#include "Privacy/PrivacyPhotosService/PrivacyPhotosService.h"
#include "KonsaServiceIDs.h"
#include "Support/PendingLoads.h"
#include "Support/SecurityLog.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

//% "Calendars"
[[maybe_unused]] const char* const kCalendarsKey = QT_TRID_NOOP("CALENDARS");
//% "Pasteboard"
[[maybe_unused]] const char* const kPasteboardKey = QT_TRID_NOOP("PASTEBOARD_ACCESS");
// Names of the generic consent services of the bundle's service list.
//% "Full Disk Access"
[[maybe_unused]] const char* const kFullDiskAccessKey = QT_TRID_NOOP("FULL_DISK_ACCESS");
//% "Media & Music"
[[maybe_unused]] const char* const kMediaLibraryKey = QT_TRID_NOOP("MEDIA_LIBRARY");
//% "Sarvine"
[[maybe_unused]] const char* const kSarvineKey = QT_TRID_NOOP("SARVINE");
//% "Remote Desktop"
[[maybe_unused]] const char* const kRemoteDesktopKey = QT_TRID_NOOP("REMOTE_DESKTOP");

using Factory = PrivacyService* (*)();

// The service classes the service list may name, in the order they are compared.
const std::pair<const char*, Factory> kClassTable[] = {
    {"KonsaServiceAccessibility", [] () -> PrivacyService* { return new KonsaServiceAccessibility; }},
    {"KonsaServiceMicrophone", [] () -> PrivacyService* { return new KonsaServiceMicrophone; }},
    {"KonsaServiceCamera", [] () -> PrivacyService* { return new KonsaServiceCamera; }},
    {"KonsaServiceSystemPolicyAllFiles", [] () -> PrivacyService* { return new KonsaServiceSystemPolicyAllFiles; }},
    {"KonsaServiceAutomation", [] () -> PrivacyService* { return new KonsaServiceAutomation; }},
    {"KonsaServiceDeveloperTools", [] () -> PrivacyService* { return new KonsaServiceDeveloperTools; }},
    {"PrivacyAdvertisingService", [] () -> PrivacyService* { return new PrivacyAdvertisingService; }},
    {"PrivacyAnalyticsService", [] () -> PrivacyService* { return new PrivacyAnalyticsService; }},
    {"PrivacyLocationService", [] () -> PrivacyService* { return new PrivacyLocationService; }},
    {"PrivacyPhotosService", [] () -> PrivacyService* { return new PrivacyPhotosService; }},
    {"PrivacyCalendarService",
     [] () -> PrivacyService* {
         // No class of its own stands behind this name: the general KonsaAuthService is configured
         // here and given PrivacyCalendarItem as its item type. The pasteboard entry below is
         // built the same way.
         return new KonsaAuthService(KonsaServiceID::kKonsaServiceCalendar, QStringLiteral("CALENDARS"),
                                     PrivacyService::IconSource::bundleID(QStringLiteral("com.orvane.Kalendo")), false,
                                     QStringList{QStringLiteral("Privacy_Calendars")},
                                     KonsaAuthService::itemType<PrivacyCalendarItem>());
     }},
    {"PrivacyRecordingService", [] () -> PrivacyService* { return new PrivacyRecordingService; }},
    {"PrivacyLocalNetworkService", [] () -> PrivacyService* { return new PrivacyLocalNetworkService; }},
    {"PrivacyPasteboardService",
     [] () -> PrivacyService* {
         // The lambda body runs only when makeService() picks this entry, so the feature flag in
         // the arguments is read when the service is made, not when the table is initialised.
         return new KonsaAuthService(KonsaServiceID::kKonsaServicePasteboard, QStringLiteral("PASTEBOARD_ACCESS"),
                                     PrivacyService::IconSource::named(QStringLiteral("privacy-pasteboard")),
                                     !FeatureFlag::isEnabled(FeatureFlags::pasteboardAccess),
                                     QStringList{QStringLiteral("Privacy_Pasteboard")},
                                     KonsaAuthService::itemType<PrivacyPasteboardItem>());
     }},
};

// What the worker thread brings back. Each list is optional in its own right because the two
// failures weigh differently: without the services nothing is loaded, while missing sections
// matter only to the branch of loadVisibleKonsaServices() that sorts services into sections.
struct BundleLists {
    std::optional<QVariantList> services;
    std::optional<ServiceListResources::Sections> sections;
};

} // namespace

// Turns one entry of the service list into a service object, or returns null when that fails;
// finishLoading() then leaves the entry out and goes on with the next. A "serviceClass" string is
// looked up in kClassTable, and an entry without such a string becomes a generic KonsaService
// built from its own fields.
PrivacyService* PrivacyServicesProvider::makeService(const QVariantMap& entry)
{
    const QVariant serviceClass = entry.value(QStringLiteral("serviceClass"));
    PrivacyService* service = nullptr;
    if (serviceClass.typeId() == QMetaType::QString) {
        const QString name = serviceClass.toString();
        // The match is exact and case-sensitive. A name that is not in the table leaves the
        // service null; it does not fall back to the generic KonsaService, so a new class named in
        // the list needs a row in the table too.
        for (const auto& [className, factory] : kClassTable) {
            if (name == QLatin1String(className)) {
                service = factory();
                break;
            }
        }
    } else {
        service = KonsaService::fromEntry(entry);
        const QVariant extensionID = entry.value(QStringLiteral("extensionID"));
        if (service && extensionID.typeId() == QMetaType::QString)
            service->setExtensionID(extensionID.toString());
    }
    if (!service) {
        qCCritical(lcSharedLog).noquote() << "Could not create service object.";
        return nullptr;
    }
    // The provider becomes the QObject parent and so the owner; m_services and the visible lists
    // hold plain pointers that own nothing.
    service->setParent(this);
    return service;
}

// Reads both lists on a worker thread, then resumes on the calling thread to build everything in
// finishLoading(). The completion is called after the services exist and the visible lists are
// built, but services that are hidden while empty may still be loading their apps by then, as
// nobody awaits those loads.
QCoro::Task<> PrivacyServicesProvider::loadKonsaServices(std::function<void()> completion)
{
    // The provider may be destroyed while the coroutine is suspended at the co_await, so this
    // pointer has to be tested before a member is touched again.
    QPointer<PrivacyServicesProvider> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("privacy services"));
    const QString doneMessage = QStringLiteral("loadKonsaServices done");
    const SecurityLog::EndAction end =
        SecurityLog::shared().beginInterval(SecurityLog::SignpostType::konsaServicesLoad, QString());

    // The lists are read off the GUI thread; the services are made on it.
    const QString servicesPath = bundleResourcePath(QStringLiteral("KonsaServiceList.plist"));
    const QString sectionsPath = bundleResourcePath(QStringLiteral("SectionServiceList.plist"));
    // The lambda captures the two paths by value and not the provider, so the worker thread
    // touches no state of the provider and can finish even after it is gone.
    QFuture<BundleLists> reading = QtConcurrent::run([servicesPath, sectionsPath] {
        return BundleLists{ServiceListResources::readKonsaServiceList(servicesPath),
                           ServiceListResources::readSectionServiceList(sectionsPath)};
    });
    const BundleLists lists = co_await reading;
    if (!self)
        co_return;
    // Without the service list the load stops here: m_services and the visible lists keep what
    // they held, and the completion is not called. Missing sections do not stop it; they are
    // passed on as an empty optional.
    if (!lists.services) {
        qCCritical(lcSharedLog).noquote() << "KonsaServiceList not found!";
        end(doneMessage);
        co_return;
    }
    finishLoading(*lists.services, lists.sections);
    completion();
    end(doneMessage);
}

// The GUI-thread part of loading: makes the services, builds the visible lists, appends the
// special services.
void PrivacyServicesProvider::finishLoading(const QVariantList& entries,
                                            const std::optional<ServiceListResources::Sections>& sections)
{
    // Has to be set before loadVisibleKonsaServices() runs below, which takes the sections from
    // this member and not from an argument.
    m_sections = sections;

    m_services.clear();
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const bool isRemoteDesktop = entry.value(QStringLiteral("serviceName")) == QStringLiteral("REMOTE_DESKTOP");
        if (isRemoteDesktop && !FeatureFlag::isEnabled(FeatureFlags::remoteDesktop))
            continue;
        if (PrivacyService* service = makeService(entry))
            m_services.append(service);
    }

    // A second pass, run once m_services is complete. The watch is set up before the reload is
    // started, because a load that finishes at once would otherwise change didLoad with nobody
    // listening. The checks that follow are queued to a later turn of the event loop, so they
    // never see the half-built state of this method.
    for (PrivacyService* service : std::as_const(m_services)) {
        if (!service->hiddenWhenEmpty())
            continue;
        qCInfo(lcServicesLoading, "hiddenWhenEmpty is true for service: %s", qUtf8Printable(service->id()));
        watchHiddenWhenEmpty(service);
        reloadService(service->id(), service);
    }
    updateServiceIDToKonsaDictionary();
    loadVisibleKonsaServices();

    // Findable by id and reveal key from now on, but never part of the visible lists.
    m_services.append(m_nudityDetectionService);
    if (FeatureFlag::isEnabled(FeatureFlags::ruvello))
        m_services.append(m_blocklistService);
    m_services.append(m_orvaneIntelligenceReport);
    m_services.append(m_cloudSearchReport);
    m_locationAccessReportListed = isLocationAccessReportAvailable();
    if (m_locationAccessReportListed)
        m_services.append(m_locationAccessReport);
}

bool PrivacyServicesProvider::isLocationAccessReportAvailable() const
{
    // Both conditions must hold, and the region code is compared exactly, so "kh" would not match.
    return FeatureFlag::isEnabled(FeatureFlags::orlavi) && m_regionCode == QLatin1String("KH");
}

// Loads one service's apps and lets the service mark itself as loaded through the callback.
// finishLoading() does not await the task, so it runs on by itself; the id is taken by value
// because the coroutine may outlive the caller's string.
QCoro::Task<> PrivacyServicesProvider::reloadService(QString id, PrivacyService* service)
{
    qCInfo(lcServicesLoading, "Calling reloadService for service %s", qUtf8Printable(id));
    // The callback may be kept and run after the service has been destroyed, in which case it does
    // nothing.
    QPointer<PrivacyService> guarded(service);
    std::function<void()> markLoaded = [guarded] {
        if (guarded)
            guarded->setDidLoad(true);
    };
    co_await service->loadAppList(markLoaded);
}

// Rebuilds the visible lists from m_services and emits a change signal only for a list that
// differs. It is run at load and again whenever a hidden service gets its first apps, so it must
// work when m_services already holds the special services, which it skips.
void PrivacyServicesProvider::loadVisibleKonsaServices()
{
    QStringList location;
    QStringList subtitled;
    QList<PrivacyService*> analysis;
    QList<PrivacyService*> privacy;
    // Both parts are needed: a service with an empty app list stays visible unless it asks to be
    // hidden when empty.
    const auto isHidden = [](const PrivacyService* service) {
        return service->hiddenWhenEmpty() && service->isAppListEmpty();
    };

    if (FeatureFlag::isEnabled(FeatureFlags::Vyndo)) {
        // Returning here leaves all visible lists as they were, with no change signals and no
        // refresh of the counts; only the location services state is still observed.
        if (!m_sections) {
            qCCritical(lcSharedLog).noquote() << "SectionServiceList not found!";
            observeLocationServicesState();
            return;
        }
        for (PrivacyService* service : std::as_const(m_services)) {
            if (isSpecialService(service) || isHidden(service))
                continue;
            // The first match wins, so a service named in both sections appears only under
            // location services. Whatever matches none of the tests ends up in the privacy list.
            if (m_sections->locationServicesSection.contains(service->id()))
                location.append(service->id());
            else if (m_sections->subtitledServicesSection.contains(service->id()))
                subtitled.append(service->id());
            else if (service->id() == QLatin1String("ADVERTISING") || service->id() == QLatin1String("ANALYTICS"))
                analysis.append(service);
            else
                privacy.append(service);
        }
        // This list holds ids, so each comparison looks the services up to compare their localized
        // names. Being stable, the sort keeps services with equal names in the order of the
        // service list. The location list is not sorted and keeps that order throughout.
        std::stable_sort(subtitled.begin(), subtitled.end(), [&](const QString& a, const QString& b) {
            const PrivacyService* first = serviceWithID(a);
            if (!first)
                return false;
            const PrivacyService* second = serviceWithID(b);
            return localizedStandardCompare(first->name(), second ? second->name() : QString()) < 0;
        });
        std::stable_sort(privacy.begin(), privacy.end(), [&](const PrivacyService* a, const PrivacyService* b) {
            return localizedStandardCompare(a->name(), b->name()) < 0;
        });
        if (m_locationServices != location) {
            m_locationServices = location;
            emit locationServicesChanged();
        }
        if (m_subtitledServices != subtitled) {
            m_subtitledServices = subtitled;
            emit subtitledServicesChanged();
        }
    } else {
        // Without sections the location and subtitled lists are left untouched, the analysis
        // services are recognised by class instead of id, and the privacy list keeps the order of
        // the service list.
        for (PrivacyService* service : std::as_const(m_services)) {
            if (isSpecialService(service) || isHidden(service))
                continue;
            if (qobject_cast<PrivacyAdvertisingService*>(service) || qobject_cast<PrivacyAnalyticsService*>(service))
                analysis.append(service);
            else
                privacy.append(service);
        }
    }
    // These two lists compare pointers, so newly made service objects count as a change even when
    // their ids are the same. The id lists above would compare equal in that case and stay silent.
    if (m_privacyServices != privacy) {
        m_privacyServices = privacy;
        emit privacyServicesChanged();
    }
    if (m_analysisServices != analysis) {
        m_analysisServices = analysis;
        emit analysisServicesChanged();
    }

    // The counts are refreshed on a later turn of the event loop, after the handlers of the
    // signals above have run. The lambda holds the pending-load token, so the load counts as
    // pending until the timer has fired.
    QPointer<PrivacyServicesProvider> self(this);
    QTimer::singleShot(0, this, [self, loading = PendingLoads::shared().begin(QStringLiteral("row counts"))] {
        if (self)
            self->refreshCounts();
    });
    observeLocationServicesState();
}

// A service hidden while empty joins the lists once it has loaded and has apps. Its records may
// arrive after its first (empty) load, so the watch lasts until then.
void PrivacyServicesProvider::watchHiddenWhenEmpty(PrivacyService* service)
{
    const QString id = service->id();
    // The service joins the lists a turn later; until then its row is still on its way.
    const auto checkLater = [this, service = QPointer<PrivacyService>(service)] {
        const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("hidden service ") + service->id());
        QTimer::singleShot(0, this, [this, service, loading] {
            if (service)
                checkHiddenService(service);
        });
    };
    QList<QMetaObject::Connection> connections;
    // The signal also arrives with false, when a load is not finished; only true is worth a check.
    connections.append(connect(service, &PrivacyService::didLoadChanged, this, [service, checkLater](bool didLoad) {
        qCInfo(lcServicesLoading, "didLoad changed to %d for service %s", int(didLoad), qUtf8Printable(service->id()));
        if (didLoad)
            checkLater();
    }));
    // Changes before the first load has finished are ignored here, since the didLoad handler above
    // makes the check once it has. Later changes are what bring in a service whose first load was
    // empty.
    connections.append(connect(service, &PrivacyService::appListChanged, this, [service, checkLater] {
        if (service->didLoad())
            checkLater();
    }));
    connections.append(connect(service, &PrivacyService::appListEmptinessChanged, this, [service, checkLater] {
        if (service->didLoad())
            checkLater();
    }));
    // The entry serves two purposes: it keeps the connections for endWatch() to cut, and its
    // presence tells checkHiddenService() that the service is still waiting to be shown.
    m_sinkMap.insert(id, connections);

    // The current value is delivered too.
    qCInfo(lcServicesLoading, "didLoad changed to %d for service %s", int(service->didLoad()), qUtf8Printable(id));
    // A service that had loaded before the connections were made sends no further didLoad change,
    // so it is checked here.
    if (service->didLoad())
        checkLater();
}

// Decides whether a watched service can be shown. For example, a first load with 0 apps sets
// didLoad, the check finds the list empty and the watch goes on; when 2 apps arrive later,
// appListChanged queues another check, which rebuilds the lists and ends the watch.
void PrivacyServicesProvider::checkHiddenService(PrivacyService* service)
{
    const QString id = service->id();
    // One turn can queue several checks, for instance from both app list signals. The first that
    // finds apps removes the entry, and the others stop here instead of rebuilding the lists
    // again.
    if (!m_sinkMap.contains(id))
        return;  // already shown
    const bool isEmpty = service->isAppListEmpty();
    qCInfo(lcServicesLoading, "isServiceEmpty is %d for service %s", int(isEmpty), qUtf8Printable(id));
    if (isEmpty) {
        qCInfo(lcServicesLoading, "Still watching service %s until it has apps", qUtf8Printable(id));
        return;
    }
    qCInfo(lcServicesLoading, "Calling loadVisibleKonsaServices");
    loadVisibleKonsaServices();
    endWatch(id);
}

void PrivacyServicesProvider::endWatch(const QString& id)
{
    qCInfo(lcServicesLoading, "Cancelling subscription to didLoad publisher for service %s", qUtf8Printable(id));
    const auto found = m_sinkMap.find(id);
    if (found == m_sinkMap.end()) {
        qCInfo(lcServicesLoading, "Did not find cancellable.");
        return;
    }
    qCInfo(lcServicesLoading, "Found cancellable.");
    // The connections are cut before the entry is erased, because the loop reads them from inside
    // the map.
    for (const auto& connection : std::as_const(*found))
        disconnect(connection);
    m_sinkMap.erase(found);
}
