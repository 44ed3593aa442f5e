// The main list's decisions: rows, destinations, report states, scroll and switch requests,
// appearance and links, against a simulated machine.

#include "LogCapture.h"
#include "RecordingHost.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "MainList/MainSettingsListModel.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/PlatformPages.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedSensitiveContentPreferences.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "Support/FeatureFlags.h"
#include "Support/Localization.h"

namespace {

// A scroll reader that records what it was asked to show.
class RecordingProxy : public QObject {
    Q_OBJECT
public:
    // Holds each identity as text in call order, repeats included, so a test can compare the whole
    // history of scrolls at once.
    QStringList identities;
    // Invokable because the class is local to this test: code outside it can only reach the method
    // by name through the meta-object system.
    Q_INVOKABLE void scrollToIdentity(const QVariant& identity) { identities.append(identity.toString()); }
};

// Lets the pane's background reads finish while the machine is still installed.
struct DrainPool {
    // Locals die in reverse order. Declared right after the machine and before the model, this
    // runs once the model and list are gone but before the machine is, and it waits without a time
    // limit. Declared above the machine, it would wait too late.
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

} // namespace

// Each test sets up its own machine, then the pool drain, then the model and the list over it.
// Keep that order of declarations: it fixes the order of destruction, so that background work ends
// before the machine it reads goes away.
class TestMainSettingsListModel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the catalogue is there for the
    // tests that compare displayed words such as "On" or "Accessories".
    void initTestCase() { loadCatalogue(); }

    // Activates the same row twice, without and then with an extension ID, to show that the ID
    // alone decides between pushing a page and asking the host to switch.
    void serviceRowWithExtensionSwitchesTheHostAndLeavesThePath()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        DrainPool drain;
        Sentiva::Model model;
        RecordingHost host;
        model.setSettingsHost(&host);
        MainSettingsListModel list(&model);
        // Services load asynchronously. The macro keeps the event loop running until they are
        // there; the lookup by ID below depends on it.
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        PrivacyService* camera = model.privacyProvider()->serviceWithID(u"CAMERA"_qs);
        QVERIFY(camera);

        list.activateServiceRow(camera);
        QCOMPARE(model.navigationPath(), QVariantList{u"CAMERA"_qs});

        LogCapture log;
        camera->setExtensionID(u"com.example.Camera-Settings"_qs);
        list.activateServiceRow(camera);
        // Still one entry: the second activation went to the host and pushed nothing. A row that
        // did both would leave two.
        QCOMPARE(model.navigationPath(), QVariantList{u"CAMERA"_qs});
        QCOMPARE(host.switches, QStringList{u"com.example.Camera-Settings"_qs});
        QVERIFY(log.contains(u"Switching to com.example.Camera-Settings for service "_qs + camera->name(), QtInfoMsg));

        // A plain link row pushes whatever the service names.
        list.pushServiceID(camera->id());
        // The camera still has its extension ID here, yet the push adds to the path and does not
        // switch. The path also accepts the same ID twice in a row.
        QCOMPARE(model.navigationPath(), (QVariantList{u"CAMERA"_qs, u"CAMERA"_qs}));
        list.pop();
        list.pop();
        // The path holds two entries, so this third pop meets an empty path and must leave it
        // empty.
        list.pop();
        QVERIFY(model.navigationPath().isEmpty());
    }

    // A path entry is either a service ID string or a SecurityItemType in a QVariant, and
    // destination() has to resolve both. An entry without a page gives an empty destination with
    // an empty title, not a failure.
    void destinations()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        DrainPool drain;
        Sentiva::Model model;
        TestSecurityItems security(&model);
        MainSettingsListModel list(&model);
        list.setSecurityItemsManager(&security.manager);
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());

        QVERIFY(list.destination(u"NO_SUCH_SERVICE"_qs).isEmpty());
        QVERIFY(list.destination(u"NO_SUCH_SERVICE"_qs).title.isEmpty());
        // A valid item type can still have no page in this list: ferrolet resolves to an empty
        // destination just as an unknown ID does, while ostrem below resolves to a full one.
        const MainListDestination ferrolet = list.destination(QVariant::fromValue(SecurityItemType::ferrolet));
        QVERIFY(ferrolet.isEmpty());
        QVERIFY(ferrolet.title.isEmpty());
        const MainListDestination ostrem = list.destination(QVariant::fromValue(SecurityItemType::ostrem));
        QVERIFY(!ostrem.isEmpty());
        QCOMPARE(ostrem.title, u"Ostrem"_qs);
        QCOMPARE(ostrem.historyType, security.manager.ostremItem()->iconIdentifier());
        QCOMPARE(ostrem.model.data(), &security.ostrem);  // the page of the row's own model
        // The platform's own accessory-security page, over the platform's object.
        const MainListDestination accessories = list.destination(QVariant::fromValue(SecurityItemType::inputAccessories));
        QCOMPARE(accessories.title, u"Accessories"_qs);
        QCOMPARE(accessories.source, Platform::platformPages().page(Platform::PlatformPages::kAccessorySecurity)->source);
        // The cast finds the QObject part of the platform's object at run time, so both sides
        // compare the same address. It would give null if the object were not a QObject.
        QCOMPARE(accessories.model.data(), dynamic_cast<QObject*>(&Platform::accessorySecurity()));
        const MainListDestination camera = list.destination(u"CAMERA"_qs);
        QCOMPARE(camera.title, model.privacyProvider()->serviceWithID(u"CAMERA"_qs)->name());

        // The stack keeps what the old and new paths share.
        model.setNavigationPath({u"CAMERA"_qs});
        // syncStack() returns how many leading entries the path shares with the one last synced.
        // Nothing was synced before, so one new entry gives 0. Going from CAMERA to CAMERA, ostrem
        // then gives 1, and going on to MICROPHONE gives 0, as the first entries already differ.
        QCOMPARE(list.syncStack(), 0);
        model.setNavigationPath({u"CAMERA"_qs, QVariant::fromValue(SecurityItemType::ostrem)});
        QCOMPARE(list.syncStack(), 1);
        model.setNavigationPath({u"MICROPHONE"_qs});
        QCOMPARE(list.syncStack(), 0);
    }

    void reportRows_data()
    {
        // A QVariant gives three cases: true, false, and invalid, which means that eligibility is
        // never set on the machine.
        QTest::addColumn<QVariant>("eligible");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("forbidden");  // a profile forbids the intelligence report
        QTest::addColumn<QString>("cloudStatus");
        QTest::addColumn<bool>("section");
        QTest::addColumn<QString>("intelligence");  // "" hidden
        QTest::addColumn<QString>("cloud");         // "" hidden
        QTest::newRow("nothing known") << QVariant() << 0.0 << false << QString() << false << QString() << QString();
        QTest::newRow("hidden cloud search") << QVariant(false) << 0.0 << false << u"hidden"_qs << false << QString() << QString();
        QTest::newRow("duration 0") << QVariant(true) << 0.0 << false << QString() << true << u"Off"_qs << QString();
        QTest::newRow("duration set") << QVariant(true) << 604800.0 << false << QString() << true << u"On"_qs << QString();
        // Same duration as the row above, but forbidden by the profile: the row stays visible and
        // reads "Off" instead of disappearing.
        QTest::newRow("not allowed") << QVariant(true) << 604800.0 << true << QString() << true << u"Off"_qs << QString();
        // The section shows as soon as one of its two rows does. Here the intelligence row is
        // hidden and cloud search alone keeps the section up.
        QTest::newRow("only cloud search") << QVariant(false) << 0.0 << false << u"on"_qs << true << QString() << u"On"_qs;
        QTest::newRow("both") << QVariant(true) << 60.0 << false << u"off"_qs << true << u"On"_qs << u"Off"_qs;
    }
    // Puts the machine in the row's state before the model exists, refreshes once, then checks the
    // section and its two rows independently.
    void reportRows()
    {
        QFETCH(QVariant, eligible);
        QFETCH(double, duration);
        QFETCH(bool, forbidden);
        QFETCH(QString, cloudStatus);
        TestMachine machine;
        DrainPool drain;
        Simulated::SimulatedIntelligenceReport& report = machine.platform().intelligenceReport();
        // An invalid value skips the call, which leaves eligibility unset rather than set to
        // false.
        if (eligible.isValid())
            QVERIFY(report.setEligible(eligible.toBool(), nullptr));
        QVERIFY(report.setDuration(duration, nullptr));
        if (forbidden)
            QCOMPARE(machine.dovractl({u"pref"_qs, u"force"_qs, u"com.orvane.applicationaccess"_qs,
                                       u"allowOrvaneIntelligenceReport"_qs, u"false"_qs}),
                     0);
        if (!cloudStatus.isEmpty())
            QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, cloudStatus}), 0);
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        // The spy has to exist before the refresh. The signal may be emitted inside that call, and
        // wait() only notices emissions that come after it starts, hence the check for an empty
        // spy first.
        QSignalSpy loaded(&list, &MainSettingsListModel::loaded);
        list.refreshReportRows();
        QVERIFY(!loaded.isEmpty() || loaded.wait(30000));  // may have answered at once
        QTEST(list.showsReportSection(), "section");
        QFETCH(QString, intelligence);
        QCOMPARE(list.showsIntelligenceReportRow(), !intelligence.isEmpty());
        // The state text is compared only for a visible row; what a hidden row would say is left
        // open.
        if (!intelligence.isEmpty())
            QCOMPARE(list.intelligenceReportState(), intelligence);
        QFETCH(QString, cloud);
        QCOMPARE(list.showsCloudSearchRow(), !cloud.isEmpty());
        if (!cloud.isEmpty())
            QCOMPARE(list.cloudSearchState(), cloud);
    }

    // The row needs the feature flag and a region code of exactly "KH". Retention never hides it,
    // it only picks the state: 180 and 7 read "On", 30 reads "Off".
    void locationAccessReportRow_data()
    {
        QTest::addColumn<QVariant>("region");
        QTest::addColumn<bool>("flag");  // the report's feature flag
        QTest::addColumn<QVariant>("retention");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("state");
        QTest::newRow("KH, six months") << QVariant(u"KH"_qs) << true << QVariant(180) << true << u"On"_qs;
        QTest::newRow("KH, seven days") << QVariant(u"KH"_qs) << true << QVariant(7) << true << u"On"_qs;
        QTest::newRow("KH, other retention") << QVariant(u"KH"_qs) << true << QVariant(30) << true << u"Off"_qs;
        QTest::newRow("KH, flag off") << QVariant(u"KH"_qs) << false << QVariant(180) << false << QString();
        // The region comparison is case-sensitive, so "kh" counts as another region.
        QTest::newRow("lower case") << QVariant(u"kh"_qs) << true << QVariant(180) << false << QString();
        QTest::newRow("other region") << QVariant(u"US"_qs) << true << QVariant(180) << false << QString();
        QTest::newRow("no region") << QVariant() << true << QVariant(180) << false << QString();
    }
    void locationAccessReportRow()
    {
        QFETCH(QVariant, region);
        QFETCH(bool, flag);
        QFETCH(QVariant, retention);
        TestMachine machine;
        DrainPool drain;
        QVERIFY(machine.platform().featureFlags().setEnabled(FeatureFlag::domain(FeatureFlags::orlavi),
                                                             FeatureFlag::feature(FeatureFlags::orlavi), flag));
        // A missing region is made by deleting the whole device facts file, not by storing an
        // empty value. The removal is verified, so the test also fails if the machine had no such
        // file.
        if (region.isValid())
            QVERIFY(machine.platform().deviceFacts().setFact(u"RegionCode"_qs, region));
        else
            QVERIFY(QFile::remove(machine.path() + u"/device.plist"_qs));
        QVERIFY(machine.platform().location().accessRecording().setInterval(retention.toInt()));
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        // An invalid QVariant converts to an empty string, so the row without a region expects an
        // empty code here.
        QCOMPARE(list.regionCode(), region.toString());
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        // Created only after the services have loaded, so that signals emitted during that wait
        // are not taken for the answer to the refresh below.
        QSignalSpy loaded(&list, &MainSettingsListModel::loaded);
        list.refreshReportRows();
        QVERIFY(!loaded.isEmpty() || loaded.wait(30000));  // may have answered at once
        QTEST(list.showsLocationAccessReportRow(), "shown");
        QFETCH(QString, state);
        if (!state.isEmpty())
            QCOMPARE(list.locationAccessReportState(), state);
    }

    // Two preferences act separately: the feature key decides whether the row shows, the row key
    // whether it carries a tooltip. The first half has the feature on and the row off, the second
    // half the reverse.
    void sensitiveContentRow()
    {
        TestMachine machine;
        DrainPool drain;
        using Preferences = Simulated::SimulatedSensitiveContentPreferences;
        Preferences& preferences = machine.platform().sensitiveContent();
        QString unannounced;
        QVERIFY(preferences.setValue(Preferences::kFeatureEnabledKey, true, nullptr, &unannounced));
        QVERIFY(preferences.setValue(Preferences::kRowEnabledKey, false, nullptr, &unannounced));
        QVERIFY(preferences.setValue(Preferences::kEnabledKey, true, nullptr, &unannounced));
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        // The feature is already on in the preferences, but the list does not know it until a
        // refresh has read them.
        QVERIFY(!list.showsSensitiveContent());
        QSignalSpy loaded(&list, &MainSettingsListModel::loaded);
        list.refreshReportRows();
        QVERIFY(!loaded.isEmpty() || loaded.wait(30000));  // may have answered at once
        QVERIFY(list.showsSensitiveContent());
        QVERIFY(!list.nudityDetectionService()->rowEnabled());
        QCOMPARE(list.sensitiveContentTooltip(), list.nudityDetectionService()->mainFooterText());
        QCOMPARE(list.nudityDetectionService()->nudityDetectionEnabledLabel(), u"On"_qs);

        QVERIFY(preferences.setValue(Preferences::kRowEnabledKey, true, nullptr, &unannounced));
        QVERIFY(preferences.setValue(Preferences::kFeatureEnabledKey, false, nullptr, &unannounced));
        // Without this, the signal from the first refresh would satisfy the check below at once,
        // and the values could be read before the second refresh has answered.
        loaded.clear();
        list.refreshReportRows();
        QVERIFY(!loaded.isEmpty() || loaded.wait(30000));  // may have answered at once
        QVERIFY(list.sensitiveContentTooltip().isEmpty());
        QVERIFY(!list.showsSensitiveContent());
    }

    // The provider and the special services announce their changes one by one while the
    // services load: the changes of one turn rebuild the list's content once, and the pane does
    // not say it has loaded before that rebuild.
    void changesOfOneTurnRebuildTheContentOnce()
    {
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        QTRY_VERIFY_WITH_TIMEOUT(list.paneLoaded(), 30000);
        // Watched only from the moment the pane has loaded, so rebuilds made while loading do not
        // count.
        QSignalSpy content(&list, &MainSettingsListModel::contentChanged);
        PrivacyServicesProvider* provider = model.privacyProvider();
        emit provider->privacyServicesChanged();
        emit provider->analysisServicesChanged();
        emit provider->locationServicesChanged();
        emit list.nudityDetectionService()->isAvailableChanged();
        // Checked without returning to the event loop: the announcements clear the loaded state
        // immediately, while the rebuild itself waits for a later turn.
        QVERIFY(!list.paneLoaded());
        QTRY_VERIFY(list.paneLoaded());
        // Four signals were emitted above, from the provider and from a special service, and they
        // must end in one rebuild, not four.
        QCOMPARE(content.size(), 1);
    }

    void scroll()
    {
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        RecordingProxy proxy;
        proxy.setObjectName(u"form"_qs);
        LogCapture log;

        list.scroll(ScrollNavKey::none(), &proxy);
        // An empty target is still logged, but it never reaches the proxy.
        QCOMPARE(log.messages().filter(u"scroll to: none with proxy: RecordingProxy"_qs).size(), 1);
        QVERIFY(proxy.identities.isEmpty());

        // A reveal's target: scrolled to, then reset, which is one more (empty) scroll.
        log.clear();
        list.setScrollProxy(&proxy);
        model.setScrollToPublisher(ScrollNavKey::privacy(u"CAMERA"_qs));
        // No event loop turn lies between the request and this check, so setting the publisher
        // must scroll synchronously. A privacy key hands the proxy the bare service ID, though the
        // log calls it "privacyCAMERA"; the other keys hand over their full "ScrollNavKey." name.
        QCOMPARE(proxy.identities, QStringList{u"CAMERA"_qs});
        QCOMPARE(model.scrollToPublisher(), ScrollNavKey::none());
        const QStringList lines = log.messages().filter(u"scroll to: "_qs);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(u"scroll to: privacyCAMERA with proxy: "_qs));
        QVERIFY(lines.at(1).startsWith(u"scroll to: none with proxy: "_qs));

        // Two requests back to back both arrive, in order, because each is carried out and reset
        // before the next is set.
        model.setScrollToPublisher(ScrollNavKey::securitySection());
        model.setScrollToPublisher(ScrollNavKey::advancedButton());
        QCOMPARE(proxy.identities, (QStringList{u"CAMERA"_qs, u"ScrollNavKey.securitySection"_qs, u"ScrollNavKey.advancedButton"_qs}));
    }

    void switchToSubpane()
    {
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        LogCapture log;
        // With no extension ID pending, the call does nothing and logs nothing.
        list.switchToSubpane();
        QVERIFY(log.messages().filter(u"Switching to"_qs).isEmpty());

        // Without a host the request is dropped, not kept.
        model.setSwitchToSubpaneExtensionID(u"com.orvane.Ferrolet-Settings.extension"_qs);
        QVERIFY(log.contains(u"Switching to com.orvane.Ferrolet-Settings.extension"_qs, QtInfoMsg));
        QVERIFY(!model.switchToSubpaneExtensionID());

        RecordingHost host;
        model.setSettingsHost(&host);
        model.setSwitchToSubpaneExtensionID(u"com.orvane.Home.PrivacySettingsExtension"_qs);
        // Only the second ID is listed. The one set while there was no host was logged and
        // cleared, and setting a host later does not bring it back.
        QCOMPARE(host.switches, QStringList{u"com.orvane.Home.PrivacySettingsExtension"_qs});
        QVERIFY(!model.switchToSubpaneExtensionID());
    }

    void appearanceCarriesOutPendingRequestsInOrder()
    {
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        RecordingHost host;
        model.setSettingsHost(&host);
        // Both requests are made before the list exists, so it cannot react to them being set;
        // appear() has to pick them up.
        model.setScrollToPublisher(ScrollNavKey::securitySection());
        model.setSwitchToSubpaneExtensionID(u"com.example.Other"_qs);
        MainSettingsListModel list(&model);
        RecordingProxy proxy;
        list.setScrollProxy(&proxy);
        // Capturing starts after the setup, so the lines examined below come from appear().
        LogCapture log;

        list.appear();
        const QString hostLine = AuthenticationWindowDispatch::describe(list.authenticationWindowHost()->id());
        const QStringList lines = log.messages();
        const qsizetype registered = lines.indexOf(hostLine);
        // The list search matches a pattern against whole strings, so the trailing ".*" is needed
        // to cover the proxy's description.
        const qsizetype scrolled = lines.indexOf(QRegularExpression(u"scroll to: securitySection with proxy: .*"_qs));
        const qsizetype switched = lines.indexOf(u"Switching to com.example.Other"_qs);
        // A missing line has index -1. The first check covers the host's line, and the rising
        // chain then rules out -1 for the other two as well.
        QVERIFY(registered >= 0 && registered < scrolled && scrolled < switched);
        QVERIFY(AuthenticationWindowDispatch::shared().responderList().contains(list.authenticationWindowHost()->id()));
        QCOMPARE(proxy.identities, QStringList{u"ScrollNavKey.securitySection"_qs});
        QCOMPARE(host.switches, QStringList{u"com.example.Other"_qs});

        list.disappear();
        QVERIFY(!AuthenticationWindowDispatch::shared().responderList().contains(list.authenticationWindowHost()->id()));
    }

    void links_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("action");  // what the platform recorded
        // Everything after the scheme's colon goes to the platform as one unchanged string; the
        // comma-separated list is not split.
        QTest::newRow("two identifiers") << u"inductra:com.orvane.onboarding.locationservices,com.orvane.onboarding.advertising"_qs
                                         << u"present privacy disclosure com.orvane.onboarding.locationservices,com.orvane.onboarding.advertising"_qs;
        // An empty path still presents a disclosure, so the expected text ends in a space with
        // nothing after it.
        QTest::newRow("empty path") << u"inductra:"_qs << u"present privacy disclosure "_qs;
        QTest::newRow("help link") << u"help://com.orvane.dovrahelp/anchor"_qs << u"open url help://com.orvane.dovrahelp/anchor"_qs;
        QTest::newRow("no scheme") << u"just/a/path"_qs << u"open url just/a/path"_qs;
        // The scheme is matched case-sensitively: with a capital letter the link is no disclosure
        // and is opened like any other URL, its spelling kept.
        QTest::newRow("scheme differs in case") << u"Inductra:x"_qs << u"open url Inductra:x"_qs;
    }
    void links()
    {
        QFETCH(QString, url);
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        QQuickWindow window;
        // Placing the view in a window's content item gives it a window, which a disclosure needs;
        // the next test covers the case without one. The window is declared first so that it
        // outlives the view.
        QQuickItem view(window.contentItem());
        auto* list = new MainSettingsListModel(&model, &view);
        list->openLink(url);
        // value(0) returns an empty string if nothing was recorded, so a missing action fails the
        // comparison instead of reading past the end.
        QTEST(machine.platform().actions().recorded().value(0), "action");
        QCOMPARE(machine.platform().actions().recorded().size(), 1);
    }

    void disclosureLinkWithoutWindowShowsNothing()
    {
        TestMachine machine;
        DrainPool drain;
        Sentiva::Model model;
        MainSettingsListModel list(&model);
        // The link counts as handled even though nothing could be presented, and it does not fall
        // back to opening the URL.
        QCOMPARE(list.handleURL(u"inductra:a,b"_qs), MainSettingsListModel::LinkResult::handled);
        QVERIFY(machine.platform().actions().recorded().isEmpty());
    }
};

// Supplies main() with the application object that the event loop and the Quick window need. The
// moc output is included after it because the Q_OBJECT classes are defined in this source file
// rather than in a header.
QTEST_MAIN(TestMainSettingsListModel)
#include "tst_MainSettingsListModel.moc"
