// The services provider: the service list, the visible lists, the hidden-when-empty watch and
// the row texts of the location section.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "Support/FeatureFlags.h"
#include "Support/PendingLoads.h"
#include "Platform/Defaults.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaServiceCamera.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// A pane bundle of the test's own, used while it lives.
class FixtureBundle {
public:
    // SENTIVA_BUNDLE belongs to the whole process, so a test builds the fixture before its
    // provider and keeps one fixture alive at a time. The materials directory has to exist first,
    // because write() puts its files straight into it.
    FixtureBundle()
    {
        QDir().mkpath(Platform::Bundle::materialsPath(m_dir.path()));
        qputenv("SENTIVA_BUNDLE", m_dir.path().toUtf8());
    }
    // Runs before m_dir removes its directory, so the variable does not point at a deleted bundle.
    // It is unset, not put back to an earlier value.
    ~FixtureBundle() { qunsetenv("SENTIVA_BUNDLE"); }
    void write(const QString& name, const QVariant& content)
    {
        // QVERIFY returns from this helper alone: after a failed write the test is marked failed,
        // but its body runs on.
        QVERIFY(Platform::PropertyList::writeFile(Platform::Bundle::materialPath(m_dir.path(), name), content));
    }
    void writeServices(const QVariantList& entries) { write(u"KonsaServiceList.plist"_qs, entries); }
    void writeSections(const QStringList& location, const QStringList& subtitled)
    {
        // Both sections are maps whose keys are the service ids. A QVariantMap sorts its keys, so
        // the order of the arguments is lost here, and a test of order sees the provider's own
        // sorting.
        QVariantMap l, t;
        for (const QString& id : location)
            l.insert(id, u""_qs);
        for (const QString& id : subtitled)
            t.insert(id, u""_qs);
        write(u"SectionServiceList.plist"_qs,
              QVariantMap{{u"locationServicesSection"_qs, l}, {u"subtitledServicesSection"_qs, t}});
    }

private:
    QTemporaryDir m_dir;
};

// An entry without a serviceClass, described by its keys alone. The three fixed keys go in last
// and win over the same keys in more. The consent id is put together from the name: "ICONS" gives
// "kKonsaServiceICONS".
QVariantMap generic(const QString& name, const QString& reveal, QVariantMap more = {})
{
    more.insert(u"serviceName"_qs, name);
    more.insert(u"konsa"_qs, u"kKonsaService"_qs + name);
    more.insert(u"revealElementKeyName"_qs, reveal);
    return more;
}

// An entry that names a class. The service's id then comes from that class and not from the entry:
// KonsaServiceCamera turns up as CAMERA.
QVariantMap ofClass(const QString& serviceClass, QVariantMap more = {})
{
    more.insert(u"serviceClass"_qs, serviceClass);
    return more;
}

// Reduces services to their ids and keeps their order, so one QCOMPARE checks membership and order
// together and prints readable names when it fails.
QStringList ids(const QList<PrivacyService*>& services)
{
    QStringList out;
    for (const PrivacyService* service : services)
        out.append(service->id());
    return out;
}

// The cases call this before they build the provider whose lists they check, so that provider's
// load sees the flag from its start.
void setFlag(TestMachine& machine, FeatureFlags flag, bool on)
{
    machine.platform().featureFlags().setEnabled(FeatureFlag::domain(flag), FeatureFlag::feature(flag), on);
}

} // namespace

// Each provider starts loading when it is built and finishes later, so the cases build the
// TestMachine, flags and bundle first and then wait for didLoadKonsaServices(). The machine is
// declared before the provider and therefore outlives it.
class TestPrivacyServicesProvider : public QObject {
    Q_OBJECT

private slots:
    // The bundle's own lists, with the newer layout on and off.
    void bundleLists_data()
    {
        QTest::addColumn<bool>("vyndo");
        QTest::newRow("sections") << true;
        QTest::newRow("one privacy section") << false;
    }

    void bundleLists()
    {
        QFETCH(bool, vyndo);
        TestMachine machine;
        // Both flags are set explicitly, so the expected lists do not depend on the machine's
        // defaults.
        setFlag(machine, FeatureFlags::Vyndo, vyndo);
        setFlag(machine, FeatureFlags::ruvello, true);
        PrivacyServicesProvider provider;
        // The list is read asynchronously. Without this wait the comparisons below would run
        // against a provider that has not loaded yet.
        QTRY_VERIFY(provider.didLoadKonsaServices());

        const QStringList all = ids(provider.services());
        const QStringList listed{u"LOCATION_SERVICES"_qs, u"CAMERA"_qs, u"MICROPHONE"_qs, u"SCREENANDAUDIOCAPTURE"_qs,
                                 u"ACCESSIBILITY"_qs, u"FILE_ACCESS_COMBINED"_qs, u"FULL_DISK_ACCESS"_qs,
                                 u"AUTOMATION"_qs, u"DEV_TOOLS"_qs, u"PHOTOS"_qs, u"CALENDARS"_qs,
                                 u"PASTEBOARD_ACCESS"_qs, u"MEDIA_LIBRARY"_qs, u"SARVINE"_qs, u"LOCAL_NETWORK"_qs,
                                 u"ANALYTICS"_qs, u"ADVERTISING"_qs};
        // These follow the bundle's entries and do not come from its list. With ruvello switched
        // on there are four of them; sectionsMissing(), which leaves that flag alone, counts
        // three.
        const QStringList special{u"Sensitive Content Warning"_qs, u"BLOCKED_CONTACTS"_qs,
                                  u"ORVANE_INTELLIGENCE_REPORT"_qs, u"NIMBRA_SEARCH_REPORT"_qs};
        QCOMPARE(all, listed + special);  // remote desktop is off; the region is not KH
        QCOMPARE(ids(provider.analysisServices()), (QStringList{u"ANALYTICS"_qs, u"ADVERTISING"_qs}));

        // Hidden while empty: media library, and the pasteboard while its flag is off.
        QStringList visible = listed;
        // Starts from the seventeen listed ids. These five removals leave twelve in list order,
        // which is the expected privacy list of the older layout.
        visible.removeAll(u"MEDIA_LIBRARY"_qs);
        visible.removeAll(u"SARVINE"_qs);
        visible.removeAll(u"PASTEBOARD_ACCESS"_qs);
        // The two analysis services have a list of their own, checked above, and are not repeated
        // among the privacy services.
        visible.removeAll(u"ANALYTICS"_qs);
        visible.removeAll(u"ADVERTISING"_qs);
        if (vyndo) {
            QCOMPARE(provider.locationServices(), QStringList{u"LOCATION_SERVICES"_qs});
            QCOMPARE(provider.subtitledServices(),
                     (QStringList{u"CALENDARS"_qs, u"FILE_ACCESS_COMBINED"_qs, u"PHOTOS"_qs}));
            // A service shown in a section is taken out of the privacy list, so no row appears
            // twice: of the twelve ids, eight are left.
            visible.removeAll(u"LOCATION_SERVICES"_qs);
            visible.removeAll(u"CALENDARS"_qs);
            visible.removeAll(u"FILE_ACCESS_COMBINED"_qs);
            visible.removeAll(u"PHOTOS"_qs);
            // The newer layout sorts the privacy rows by name, while the older one keeps the order
            // of the bundle's list. That is why only this branch sorts.
            visible.sort(Qt::CaseInsensitive);  // the names are the keys here
        } else {
            QVERIFY(provider.locationServices().isEmpty());
            QVERIFY(provider.subtitledServices().isEmpty());
        }
        QCOMPARE(ids(provider.privacyServices()), visible);

        // Row texts follow the lists: counts on the privacy rows, summaries on the subtitled
        // ones, and the location clients (none authorized on this machine) on the location row.
        PrivacyService* camera = provider.serviceWithID(u"CAMERA"_qs);
        // The row texts are filled in after the lists are ready, so didLoadKonsaServices() does
        // not cover them and each needs its own wait.
        QTRY_VERIFY(camera->labeledContent().has_value());
        if (vyndo) {
            QTRY_VERIFY(provider.serviceWithID(u"PHOTOS"_qs)->subtitledContent().has_value());
            // Zero clients still give the text "0". An empty optional would mean that no text has
            // been set so far.
            QTRY_COMPARE(provider.serviceWithID(u"LOCATION_SERVICES"_qs)->labeledContent(), std::optional<QString>(u"0"_qs));
        }

        // Lookups find every listed service and the special ones.
        QCOMPARE(provider.serviceForElementKey(u"Privacy_ScreenCapture"_qs)->id(), u"SCREENANDAUDIOCAPTURE"_qs);
        QCOMPARE(provider.serviceForElementKey(u"Privacy_Blocklist"_qs), provider.serviceWithID(u"BLOCKED_CONTACTS"_qs));
        // A key that no service carries gives null and no nearest match, so a caller has to check
        // the result before using it.
        QCOMPARE(provider.serviceForElementKey(u"Privacy_Micro"_qs), nullptr);
        QVERIFY(qobject_cast<KonsaService*>(provider.serviceWithID(u"FULL_DISK_ACCESS"_qs)));
        QCOMPARE(provider.serviceIDToKonsaDictionary().value(u"FULL_DISK_ACCESS"_qs), u"kKonsaServiceSystemPolicyAllFiles"_qs);
        // The combined row maps to the documents folder alone. The desktop, downloads and volume
        // folders are queried through the fixed ids that queriedServiceIDs() appends.
        QCOMPARE(provider.serviceIDToKonsaDictionary().value(u"FILE_ACCESS_COMBINED"_qs),
                 u"kKonsaServiceSystemPolicyDocumentsFolder"_qs);
        QCOMPARE(provider.serviceIDToKonsaDictionary().value(u"CALENDARS"_qs), u"kKonsaServiceCalendar"_qs);
    }

    // Feeds the provider one entry of each kind and checks which become services, how their keys
    // are read and what is logged for the rest.
    void entries()
    {
        TestMachine machine;
        // With this flag off the visible list keeps the order of the entries, which the
        // comparisons below rely on.
        setFlag(machine, FeatureFlags::Vyndo, false);
        FixtureBundle bundle;
        bundle.writeServices({
            ofClass(u"KonsaServiceCamera"_qs, {{u"extensionID"_qs, u"com.example.ext"_qs}}),
            ofClass(u"NoSuchService"_qs),
            generic(u"WITH_EXT"_qs, u"Privacy_Ext"_qs, {{u"extensionID"_qs, u"com.example.other"_qs}}),
            QVariantMap{{u"serviceName"_qs, u"NO_REVEAL"_qs}, {u"konsa"_qs, u"kKonsaServiceX"_qs}},
            generic(u"ICONS"_qs, u"Privacy_Shared"_qs,
                    {{u"serviceIcon-shared"_qs, u"com.example.type"_qs}, {u"serviceIcon"_qs, u"privacy-analytics"_qs},
                     {u"promptToQuitRunningApps"_qs, u"no"_qs}, {u"requiresAdmin"_qs, 1}}),
            generic(u"BY_BUNDLE"_qs, u"Privacy_Shared"_qs,
                    {{u"serviceIcon-by-bundleid"_qs, u"com.example.missing"_qs},
                     {u"serviceIcon-shared"_qs, u"com.example.type"_qs}, {u"promptToQuitRunningApps"_qs, false}}),
            generic(u"REMOTE_DESKTOP"_qs, u"Privacy_RemoteDesktop"_qs),
            ofClass(u"PrivacyPasteboardService"_qs),
        });
        // Has to stand before the provider, because loading starts with its construction and lines
        // written earlier would be missed.
        LogCapture log;
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());

        // Five of the eight entries become services, in list order. The cut at five leaves out the
        // special services that follow them.
        QCOMPARE(ids(provider.services()).mid(0, 5),
                 (QStringList{u"CAMERA"_qs, u"WITH_EXT"_qs, u"ICONS"_qs, u"BY_BUNDLE"_qs, u"PASTEBOARD_ACCESS"_qs}));
        // Three entries give no service: the unknown class, the one without a reveal key and
        // remote desktop, whose flag has not been switched on. The line appears twice, so one of
        // the three is dropped without it.
        QCOMPARE(log.count(u"Could not create service object."_qs), 2);
        // The entry printed as the log prints every map.
        QCOMPARE(log.messages().filter(u"missing 'revealElementKeyName' key "_qs),
                 QStringList{u"missing 'revealElementKeyName' key {\"konsa\": \"kKonsaServiceX\", \"serviceName\": \"NO_REVEAL\"}"_qs});

        QVERIFY(qobject_cast<KonsaServiceCamera*>(provider.serviceWithID(u"CAMERA"_qs)));
        // An entry that names a class does not pass its extensionID on, while the generic entry
        // below keeps the one it was given.
        QVERIFY(!provider.serviceWithID(u"CAMERA"_qs)->extensionID());
        QCOMPARE(provider.serviceWithID(u"WITH_EXT"_qs)->extensionID(), std::optional<QString>(u"com.example.other"_qs));

        auto* icons = qobject_cast<KonsaService*>(provider.serviceWithID(u"ICONS"_qs));
        // When an entry has several icon keys, one wins: the shared type beats the plain
        // serviceIcon here, and the bundle id beats the shared type in BY_BUNDLE below.
        QCOMPARE(icons->iconSource(), PrivacyService::IconSource::utType(u"com.example.type"_qs));
        QVERIFY(icons->promptToQuitRunningApps());  // a string is no number: the default holds
        // The entry holds the number 1, which counts as true. Numbers and booleans are taken,
        // while the string above is passed over.
        QVERIFY(icons->requiresAdmin());
        auto* byBundle = qobject_cast<KonsaService*>(provider.serviceWithID(u"BY_BUNDLE"_qs));
        QCOMPARE(byBundle->iconSource(), PrivacyService::IconSource::bundleID(u"com.example.missing"_qs));
        // The bundle id stays the icon's source even when no such app is installed; the empty type
        // is how a caller learns that it was not found.
        QCOMPARE(byBundle->iconTypeID(), QString());  // not installed
        QVERIFY(!byBundle->promptToQuitRunningApps());

        // Two services with one reveal key: the first in list order wins.
        QCOMPARE(provider.serviceForElementKey(u"Privacy_Shared"_qs), icons);
        // The pasteboard hides while empty when its flag is off.
        QVERIFY(provider.serviceWithID(u"PASTEBOARD_ACCESS"_qs)->hiddenWhenEmpty());
        QVERIFY(!ids(provider.privacyServices()).contains(u"PASTEBOARD_ACCESS"_qs));
        QCOMPARE(ids(provider.privacyServices()), (QStringList{u"CAMERA"_qs, u"WITH_EXT"_qs, u"ICONS"_qs, u"BY_BUNDLE"_qs}));

        // With both flags on, remote desktop is a consent service and the pasteboard always shows.
        setFlag(machine, FeatureFlags::remoteDesktop, true);
        setFlag(machine, FeatureFlags::pasteboardAccess, true);
        // A second provider is built after the flags have changed, from the same entries. Any
        // difference from the first one therefore comes from the flags.
        PrivacyServicesProvider second;
        QTRY_VERIFY(second.didLoadKonsaServices());
        QVERIFY(qobject_cast<KonsaService*>(second.serviceWithID(u"REMOTE_DESKTOP"_qs)));
        QVERIFY(!second.serviceWithID(u"PASTEBOARD_ACCESS"_qs)->hiddenWhenEmpty());
        QVERIFY(ids(second.privacyServices()).contains(u"PASTEBOARD_ACCESS"_qs));
    }

    // Builds services directly, without a provider. The machine is still needed, because an icon
    // given by bundle id is looked up among its installed applications.
    void iconSources()
    {
        TestMachine machine;
        // Returns the path of the installed bundle, from which the expected icon URL is made
        // below.
        const QString stillroom = machine.platform().workspace().installApplication(u"com.orvane.Fotalia"_qs, u"Stillroom"_qs);
        PrivacyService none(u"A"_qs, PrivacyService::IconSource::none(), false, std::nullopt);
        QCOMPARE(none.iconTypeID(), u"com.orvane.application-bundle"_qs);
        PrivacyService named(u"A"_qs, PrivacyService::IconSource::named(u"privacy-analytics"_qs), false, std::nullopt);
        // A named icon gets a fixed prefix: "privacy-analytics" becomes
        // "com.orvane.preference.security.privacy-analytics".
        QCOMPARE(named.iconTypeID(), u"com.orvane.preference.security.privacy-analytics"_qs);
        PrivacyService app(u"A"_qs, PrivacyService::IconSource::bundleID(u"com.orvane.Fotalia"_qs), false, std::nullopt);
        // The icon of an installed app is the file URL of its bundle, fully encoded, so a space in
        // the path would read %20.
        QCOMPARE(app.iconTypeID(), QUrl::fromLocalFile(stillroom).toString(QUrl::FullyEncoded));
        QCOMPARE(app.id(), none.id());
        QVERIFY(!none.isAppListEmpty());  // the base never counts as empty
    }

    // On the demo machine every row whose icon is an app's finds the app: none draws the generic
    // tile in its place.
    void demoMachineHoldsTheAppsOfTheIcons()
    {
        // The Demo content brings the installed applications along. The icons are resolved against
        // them.
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());
        QStringList apps;
        for (const PrivacyService* service : provider.services()) {
            if (service->iconSource().kind != PrivacyService::IconSource::Kind::bundleID)
                continue;
            apps.append(service->iconSource().value);
            // An app that is not installed gives an empty icon type, as entries() shows, so an
            // empty string here means a missing app. The message names its bundle id.
            QVERIFY2(!service->iconTypeID().isEmpty(), qPrintable(service->iconSource().value + u" is not installed"_qs));
        }
        // Guards the loop above: if no service had an app's icon, every check in it would be
        // skipped and the case would pass without testing anything.
        QVERIFY(apps.contains(u"com.orvane.Kalendo"_qs));
    }

    // Without a service list the provider reports the error, stays unloaded and does not run the
    // task that waits for a finished load.
    void listMissing()
    {
        TestMachine machine;
        FixtureBundle bundle;  // holds no list
        LogCapture log;
        PrivacyServicesProvider provider;
        bool ran = false;
        // Set right after construction, while the load is still open, so the task would be run by
        // the end of a successful load.
        provider.setDeferredTask([&] { ran = true; });
        QTRY_VERIFY(log.contains(u"KonsaServiceList not found!"_qs, QtCriticalMsg));
        // That something does not happen can only be seen by waiting a while: a task started late
        // would set ran within these 50 ms.
        QTest::qWait(50);
        QVERIFY(!provider.didLoadKonsaServices());
        QVERIFY(!ran);
        QVERIFY(provider.services().isEmpty());
        // Even with no service loaded, the eight fixed consent ids are still queried.
        QCOMPARE(provider.queriedServiceIDs().size(), 8);
    }

    // A list nested far too deep is refused with the file and the reason, and the pane goes on
    // without it.
    void listTooDeep()
    {
        TestMachine machine;
        FixtureBundle bundle;
        // Wraps an empty list 2000 times, which goes far beyond the 512 levels named in the
        // expected message.
        QVariant deep = QVariantList();
        for (int i = 0; i < 2000; ++i)
            deep = QVariantList{deep};
        // The camera entry is well formed on its own. The file is refused as a whole, so that
        // entry gives no service either.
        bundle.writeServices({ofClass(u"KonsaServiceCamera"_qs), deep});
        LogCapture log;
        PrivacyServicesProvider provider;
        QTRY_VERIFY(log.contains(u"KonsaServiceList not found!"_qs, QtCriticalMsg));
        // A copy taken after the final error line has arrived; the line with the reason is
        // expected among the messages before it.
        const QStringList lines = log.messages();
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
                     return line.contains(u"KonsaServiceList.plist: nested deeper than 512 levels"_qs);
                 }),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(provider.services().isEmpty());
    }

    // A broken section list does not stop the load: the services exist and can be looked up, but
    // the visible lists, which depend on the sections in the newer layout, stay empty.
    void sectionsMissing()
    {
        TestMachine machine;
        setFlag(machine, FeatureFlags::Vyndo, true);
        FixtureBundle bundle;
        bundle.writeServices({ofClass(u"KonsaServiceCamera"_qs), ofClass(u"PrivacyLocationService"_qs)});
        // The file exists and can be read, but its section is a string where a map is expected.
        // This counts as not found, just like a missing file.
        bundle.write(u"SectionServiceList.plist"_qs, QVariantMap{{u"locationServicesSection"_qs, u"not a dictionary"_qs}});
        LogCapture log;
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());
        QVERIFY(log.contains(u"SectionServiceList not found!"_qs, QtCriticalMsg));
        QVERIFY(provider.privacyServices().isEmpty());
        QVERIFY(provider.locationServices().isEmpty());
        // Two services from the entries and three special ones.
        QCOMPARE(provider.services().size(), 2 + 3);
    }

    // Checks which list wins when a service is named in several, and how each list is sorted.
    void sectionsAndOrder()
    {
        TestMachine machine;
        setFlag(machine, FeatureFlags::Vyndo, true);
        FixtureBundle bundle;
        bundle.writeServices({generic(u"zeta 10"_qs, u"Privacy_1"_qs), generic(u"Zeta 2"_qs, u"Privacy_2"_qs),
                              generic(u"alpha"_qs, u"Privacy_3"_qs), generic(u"BOTH"_qs, u"Privacy_4"_qs),
                              ofClass(u"PrivacyAnalyticsService"_qs), ofClass(u"PrivacyAdvertisingService"_qs),
                              generic(u"sub B"_qs, u"Privacy_5"_qs), generic(u"sub a"_qs, u"Privacy_6"_qs)});
        // BOTH stands in both sections, and the location section wins. ANALYTICS is claimed by the
        // subtitled section and so leaves the analysis list, where ADVERTISING remains.
        bundle.writeSections({u"BOTH"_qs}, {u"BOTH"_qs, u"ANALYTICS"_qs, u"sub B"_qs, u"sub a"_qs});
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());
        QCOMPARE(provider.locationServices(), QStringList{u"BOTH"_qs});
        QCOMPARE(provider.subtitledServices(), (QStringList{u"ANALYTICS"_qs, u"sub a"_qs, u"sub B"_qs}));
        QCOMPARE(ids(provider.analysisServices()), QStringList{u"ADVERTISING"_qs});
        // Sorting ignores case and compares numbers by value. Compared letter by letter, "zeta 10"
        // would come before "Zeta 2", because 1 sorts before 2.
        QCOMPARE(ids(provider.privacyServices()), (QStringList{u"alpha"_qs, u"Zeta 2"_qs, u"zeta 10"_qs}));

        // A later build leaves the special services out as well.
        provider.loadVisibleKonsaServices();
        QCOMPARE(ids(provider.privacyServices()), (QStringList{u"alpha"_qs, u"Zeta 2"_qs, u"zeta 10"_qs}));
        // The special services are in no visible list here, yet a lookup by id still finds them.
        QVERIFY(provider.serviceWithID(u"NIMBRA_SEARCH_REPORT"_qs));
    }

    // A hidden service joins the lists once it has apps, also when they arrive after its first
    // (empty) load.
    void hiddenWhenEmptyWatch()
    {
        TestMachine machine;
        setFlag(machine, FeatureFlags::Vyndo, false);
        FixtureBundle bundle;
        // The two entries differ in hideWhenEmpty alone, so SHOWN stays listed without apps while
        // HIDDEN is held back.
        bundle.writeServices({generic(u"SHOWN"_qs, u"Privacy_1"_qs),
                              generic(u"HIDDEN"_qs, u"Privacy_2"_qs, {{u"hideWhenEmpty"_qs, true}})});
        LogCapture log;
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());
        QVERIFY(log.contains(u"hiddenWhenEmpty is true for service: HIDDEN"_qs));
        QCOMPARE(ids(provider.privacyServices()), QStringList{u"SHOWN"_qs});
        // The services' own first loads are over: none puts its rows over the ones given below.
        QTRY_VERIFY(PendingLoads::shared().settled());

        PrivacyService* hidden = provider.serviceWithID(u"HIDDEN"_qs);
        // Loading without apps must not end the watch: the service is examined and found empty,
        // and the lists are not rebuilt.
        hidden->setDidLoad(true);  // loaded, still without apps
        QTRY_VERIFY(log.contains(u"isServiceEmpty is 1 for service HIDDEN"_qs));
        QCOMPARE(log.count(u"Calling loadVisibleKonsaServices"_qs), 0);
        QCOMPARE(ids(provider.privacyServices()), QStringList{u"SHOWN"_qs});

        ApplicationItem app(MachineLayout::app(u"Pixo"_qs), u"Pixo"_qs, false, false, {});
        // The first app makes the watch rebuild the visible lists, and HIDDEN takes its place in
        // list order behind SHOWN.
        hidden->setAppList({&app});
        QTRY_COMPARE(ids(provider.privacyServices()), (QStringList{u"SHOWN"_qs, u"HIDDEN"_qs}));
        QVERIFY(log.contains(u"Found cancellable."_qs));
        // The watch has ended with the first app. Emptying and refilling the list must not rebuild
        // the visible lists again, so the count below stays at one.
        hidden->setAppList({});
        hidden->setAppList({&app});
        // Gives queued work time to run, since an unwanted second rebuild could arrive after the
        // calls above have returned.
        QTest::qWait(20);
        QCOMPARE(log.count(u"Calling loadVisibleKonsaServices"_qs), 1);
    }

    // The report row and the report's registration share one condition.
    void locationAccessReport_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("listed");
        // The report needs both the flag and the region. The region is compared exactly, so "kh"
        // in small letters does not count as KH.
        QTest::newRow("on, KH") << true << u"KH"_qs << true;
        QTest::newRow("on, kh") << true << u"kh"_qs << false;
        QTest::newRow("on, US") << true << u"US"_qs << false;
        QTest::newRow("off, KH") << false << u"KH"_qs << false;
    }

    void locationAccessReport()
    {
        QFETCH(bool, flag);
        QFETCH(QString, region);
        QFETCH(bool, listed);
        TestMachine machine;
        setFlag(machine, FeatureFlags::orlavi, flag);
        machine.platform().deviceFacts().setFact(u"RegionCode"_qs, region);
        // While the gate is closed the load cannot finish, which makes the check before loading
        // reliable. The optional lets the test open the gate halfway through with reset().
        std::optional<PoolGate> gate(std::in_place);  // holds the service lists' read
        PrivacyServicesProvider provider;
        QVERIFY(!provider.serviceWithID(u"LOCATION_ACCESS_REPORT"_qs));  // not before loading
        gate.reset();
        QTRY_VERIFY(provider.didLoadKonsaServices());
        QCOMPARE(provider.serviceWithID(u"LOCATION_ACCESS_REPORT"_qs) != nullptr, listed);
        QCOMPARE(provider.locationAccessReportListed(), listed);
        // In the cases without the report the lookup gives null, so this checks that no null entry
        // got into the visible list. With the report listed, the second half already holds.
        QVERIFY(!provider.privacyServices().contains(provider.serviceWithID(u"LOCATION_ACCESS_REPORT"_qs)) || !listed);
    }

    void locationCounts_data()
    {
        // The column is a QVariant so that a row can also pass no value at all or one of the wrong
        // type.
        QTest::addColumn<QVariant>("showSystemServices");
        QTest::addColumn<QString>("text");
        // Three authorized apps plus two authorized system services make 5. Hidden, unset or
        // unreadable, the setting leaves the three apps.
        QTest::newRow("system services shown") << QVariant(true) << u"5"_qs;
        QTest::newRow("system services hidden") << QVariant(false) << u"3"_qs;
        QTest::newRow("not set") << QVariant() << u"3"_qs;
        QTest::newRow("not a number") << QVariant(u"yes"_qs) << u"3"_qs;
    }

    void locationCounts()
    {
        QFETCH(QVariant, showSystemServices);
        QFETCH(QString, text);
        TestMachine machine;
        setFlag(machine, FeatureFlags::Vyndo, true);
        auto& location = machine.platform().location();
        // a1 to a3 are authorized and make three apps; s1 and s2 make two system services. a4 and
        // s3 are not authorized. "other" is authorized and lies beside s1, so it is its class, 32,
        // that keeps it out of both counts.
        location.addClient(u"a1"_qs, MachineLayout::app(u"A1"_qs), 1, true);
        location.addClient(u"a2"_qs, MachineLayout::app(u"A2"_qs), 2, true);
        location.addClient(u"a3"_qs, MachineLayout::app(u"A3"_qs), 1, true);
        location.addClient(u"a4"_qs, MachineLayout::app(u"A4"_qs), 1, false);
        location.addClient(u"s1"_qs, u"/Dovra/System/Services/s1"_qs, 4, true);
        location.addClient(u"s2"_qs, u"/Dovra/System/Services/s2"_qs, 16, true);
        location.addClient(u"s3"_qs, u"/Dovra/System/Services/s3"_qs, 8, false);
        location.addClient(u"other"_qs, u"/Dovra/System/Services/other"_qs, 32, true);
        QVERIFY(machine.platform().defaults().setValue(u"com.orvane.locationmenu"_qs, u"ShowSystemServices"_qs,
                                                       showSystemServices));
        // A client without a bundle path is never counted.
        QVariantMap state = Platform::PropertyList::readFile(machine.platform().machine().locationFile()).toMap();
        QVariantMap clients = state.value(u"Clients"_qs).toMap();
        // Authorized and of the same class as a1, so the missing path is the one thing that can
        // keep it out; counted, it would make four apps.
        clients.insert(u"pathless"_qs, QVariantMap{{u"EntityClass"_qs, 1}, {u"Authorized"_qs, true}});
        state.insert(u"Clients"_qs, clients);
        QVERIFY(Platform::PropertyList::writeFile(machine.platform().machine().locationFile(), state));

        // The counts do not follow the setting: both numbers are given in every row, apps first,
        // and the setting decides later whether the row adds them up.
        QCOMPARE(PrivacyServicesProvider::locationClientCounts(), (PrivacyServicesProvider::LocationClientCounts{3, 2}));
        PrivacyServicesProvider provider;
        QTRY_VERIFY(provider.didLoadKonsaServices());
        PrivacyService* row = provider.serviceWithID(u"LOCATION_SERVICES"_qs);
        QTRY_COMPARE(row->labeledContent(), std::optional<QString>(text));

        // Changes from outside reach the row through the location-menu notification.
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"remove"_qs, u"a1"_qs}), 0);
        // a1 was a counted app, so the text drops by one in every row: 5 to 4, or 3 to 2.
        const QString fewer = QString::number(text.toInt() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(row->labeledContent(), std::optional<QString>(fewer), 10000);
        QCOMPARE(machine.dovractl({u"location"_qs, u"disable"_qs}), 0);
        // With location services off, the row shows this word in place of a number.
        QTRY_COMPARE_WITH_TIMEOUT(row->labeledContent(), std::optional<QString>(u"Off"_qs), 10000);
        // And the pane's own location changes through the in-process notification.
        location.setEnabled(true);
        Platform::localCenter().post(PrivacyServicesProvider::kLocationServicesStateChanged);
        // Switching location off did not drop any client, so the same count comes back once it is
        // on again.
        QTRY_COMPARE(row->labeledContent(), std::optional<QString>(fewer));
    }

    // Tests the location commands of the command line tool by their exit code and error text, and
    // by what the simulated service holds afterwards.
    void locationVerbs()
    {
        TestMachine machine;
        QString err;
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"add"_qs, u"x"_qs, u"/A.app"_qs, u"1"_qs,
                                   u"--authorized"_qs}),
                 0);
        QCOMPARE(machine.platform().location().clients()->value(u"x"_qs).toMap().value(u"BundlePath"_qs), u"/A.app"_qs);
        QVERIFY(machine.platform().location().isAuthorized(machine.platform().location().clients()->value(u"x"_qs).toMap()));
        // The class has to be a number. A word there is refused with exit code 1 and an error that
        // names the CLASS argument.
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"add"_qs, u"y"_qs, u"/B.app"_qs, u"app"_qs}, nullptr, &err), 1);
        QVERIFY(err.contains(u"CLASS"_qs));
        // Removing an unknown client is an error and not a silent success, so a mistyped id is
        // noticed.
        QCOMPARE(machine.dovractl({u"location"_qs, u"client"_qs, u"remove"_qs, u"nobody"_qs}, nullptr, &err), 1);
        QVERIFY(err.contains(u"no location client nobody"_qs));
        // An unknown verb fails in the same way as a bad argument.
        QCOMPARE(machine.dovractl({u"location"_qs, u"maybe"_qs}), 1);
        QCOMPARE(machine.dovractl({u"location"_qs, u"disable"_qs}), 0);
        QVERIFY(!machine.platform().location().locationServicesEnabled());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestPrivacyServicesProvider)
#include "tst_PrivacyServicesProvider.moc"
