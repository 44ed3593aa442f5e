// The fixed consent panes: camera, microphone, accessibility and the two recording panes with
// their fixed configurations; the camera's plug-in warning; the "Privacy Indicators" section;
// the accessibility pane's profile-managed apps and its announcement; the recording page.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/SystemOverrides.h"
#include "Platform/Simulated/Bundles.h"
#include "Platform/Simulated/SimulatedConfigurationProfiles.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedSystemOverrides.h"
#include "Platform/Simulated/SimulatedWindowServer.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaServiceAccessibility.h"
#include "Privacy/ConsentPanes/KonsaServiceAudioCapture.h"
#include "Privacy/ConsentPanes/KonsaServiceCamera.h"
#include "Privacy/ConsentPanes/KonsaServiceMicrophone.h"
#include "Privacy/ConsentPanes/KonsaServiceScreenCapture.h"
#include "Privacy/ConsentPanes/PrivacyIndicator.h"
#include "Privacy/ConsentPanes/PrivacyRecordingService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/AlertManager.h"
#include "Support/Localization.h"
#include "Support/PendingLoads.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>

#include <memory>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

// The password of the administrator made in initTestCase; the answers given to prompts must carry
// the same one.
const QByteArray kAdminPassword = "correct horse";
// The page for a single consent, used with the camera, microphone and accessibility panes; the
// recording page below has a QML file of its own.
const QString kServiceView = u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs;
const QString kRecordingView = u"Extension/Privacy/ConsentPanes/PrivacyRecordingServiceView.qml"_qs;

// The initial properties of a page: the service it shows, passed under the name "model".
QVariantMap with(QObject* model)
{
    return {{u"model"_qs, QVariant::fromValue(model)}};
}

// Finds a row by the name it displays. It is null until the page has listed the app, so tests wait
// on it before using the pointer, and look it up again where a rebuilt list may have replaced the
// row.
ApplicationItem* row(const PrivacyService& service, const QString& name)
{
    for (ApplicationItem* item : service.appList())
        if (item->name() == name)
            return item;
    return nullptr;
}

// The first item under `root` (depth first) with that objectName, or null.
QQuickItem* within(QQuickItem* root, const QString& name)
{
    // Returning root serves both ends of the test: a null root gives null, and a root that bears
    // the name itself is the match.
    if (!root || root->objectName() == name)
        return root;
    // Walks the visual children, not the QObject children, so the search stays inside what is
    // drawn under root. recordingPage relies on this to tell two sections with equally named parts
    // apart.
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = within(child, name))
            return found;
    return nullptr;
}

// Lets reads started on the pool end and their answers reach the GUI thread.
void settle()
{
    // Blocks until the pool is idle, then runs the event loop twice: the second round delivers
    // events that handlers of the first round posted. Pool work started by those handlers is not
    // waited for, so results that need more steps are checked with QTRY.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// The machine and the provider's services live through all cases, so what one case leaves behind
// is visible to the next. Each case therefore sets up its own apps and grants, cleanup() takes the
// shared state back, and running totals such as prompts and announcements are compared as
// differences.
class TestFixedConsentPanes : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Belongs to the machine and is valid only as long as that is; kept here for short access.
    Simulated::SimulatedKonsaService* konsa = nullptr;
    // The page that holds both recording services. It is looked up in the shared provider and not
    // owned here.
    PrivacyRecordingService* recording = nullptr;

    Simulated::SimulatedPlatform& platform() { return machine->platform(); }
    // Several cases and data rows use the same bundle identifier on the one machine, so an app
    // that is already there is reused instead of installed twice.
    QString install(const QString& bundleID, const QString& name)
    {
        const QString existing = platform().workspace().applicationPath(bundleID);
        return existing.isEmpty() ? platform().workspace().installApplication(bundleID, name) : existing;
    }
    // The app is granted full access unless a value is given. A managed record cannot be removed
    // again by cleanup(), so it should belong to an app that no other case uses.
    void grant(const QString& service, const QString& bundleID, int value = Platform::kKonsaAuthorizationFull,
               bool managed = false)
    {
        // QCOMPARE leaves only this helper when it fails: the failure is recorded, but the calling
        // test runs on.
        QCOMPARE(konsa->put(Stored::make(service, {bundleID, Platform::kKonsaIdentityBundleIdentifier}, value, managed)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    // Reads the database itself, not the row, so a test can tell what was written from what is
    // shown. Without a record for the app the answer is -1, which is not the same as a record
    // whose value is none.
    int stored(const QString& service, const QString& bundleID)
    {
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(service))
            if (record->subject && record->subject->identifier == bundleID)
                return record->authorizationValue;
        return -1;
    }
    // Counts over the whole journal, which cleanup() does not empty. A test therefore takes the
    // count before its change and compares the difference.
    int accessibilityPosts()
    {
        int posts = 0;
        for (const auto& entry : platform().distributedCenter().journal())
            posts += entry.name == KonsaServiceAccessibility::kAccessibilityAPINotification;
        return posts;
    }
    // The two recording services are reached through their common page, the others through the
    // provider. An identifier that leads to no KonsaService gives null.
    KonsaService* service(const QString& id)
    {
        if (id == u"SCREEN_CAPTURE"_qs)
            return recording->screenCaptureService();
        if (id == u"AUDIO_CAPTURE"_qs)
            return recording->audioCaptureService();
        return qobject_cast<KonsaService*>(PrivacyServicesProvider::shared().serviceWithID(id));
    }

private slots:
    void initTestCase()
    {
        // Tests below compare titles and notices word for word, so the texts are loaded before
        // anything is built.
        loadCatalogue();
        machine = std::make_unique<TestMachine>();
        konsa = &platform().konsa();
        QString error;
        QVERIFY2(platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error), qPrintable(error));
        // The provider loads its services in the background; the recording page is looked up only
        // after it reports them loaded.
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
        recording = qobject_cast<PrivacyRecordingService*>(PrivacyServicesProvider::shared().serviceWithID(u"SCREENANDAUDIOCAPTURE"_qs));
        QVERIFY(recording);
    }

    // QTest runs this after every data row as well as after every plain test, so rows of one table
    // do not see each other's grants.
    void cleanup()
    {
        // The result of the removal is left unchecked, because a managed record stays where it is.
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords())
            konsa->remove(record->service, *record->subject);
        // Every page has seen the database without them (managed records cannot be removed), so
        // that the next case's records are news to it.
        for (const QString& id : {u"CAMERA"_qs, u"MICROPHONE"_qs, u"ACCESSIBILITY"_qs, u"SCREEN_CAPTURE"_qs, u"AUDIO_CAPTURE"_qs})
            QTRY_COMPARE(service(id)->appList().size(), konsa->allRecords(service(id)->konsaID()).size());
        // No value means that there is no profile at all. That differs from an empty list, which
        // is a profile naming no app.
        QVERIFY(platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(std::nullopt));
        QVERIFY(platform().windowServer().setSuppressionAllowed(false));
        QVERIFY(platform().windowServer().setSuppressed(false));
        QVERIFY(platform().systemOverrides().setOverride(Platform::SystemOverrides::kLegacyCameraPluginsOverride, false));
        // Answers still under way are let in before the alerts are reset, so that a late one does
        // not leave an alert for the next case.
        settle();
        // The alert manager is shared by the whole process, and tests here check that no alert is
        // up.
        AlertManager::shared().resetForTesting();
    }

    void cleanupTestCase() { machine.reset(); }

    // The five fixed configurations: whether a switch change asks an administrator, whether the
    // page adds and removes apps, and which quit prompt follows a change of a running app.
    void fixedConfigurations_data()
    {
        // Each row names a pane and what its configuration must do. The quit titles contain the
        // app's name, which fixedConfigurations() builds from the identifier, so the two have to
        // be changed together.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("konsaID");
        QTest::addColumn<bool>("asksAuthorization");
        QTest::addColumn<bool>("addsAndRemoves");
        QTest::addColumn<QString>("quitTitle");  // empty: no quit prompt
        QTest::newRow("camera") << u"CAMERA"_qs << kKonsaServiceCamera << false << false
                                << u"“Fixed CAMERA” can keep using the camera until it quits"_qs;
        QTest::newRow("microphone") << u"MICROPHONE"_qs << kKonsaServiceMicrophone << false << false
                                    << u"“Fixed MICROPHONE” can keep using the microphone until it quits"_qs;
        QTest::newRow("screen recording") << u"SCREEN_CAPTURE"_qs << kKonsaServiceScreenCapture << true << true
                                          << u"“Fixed SCREEN_CAPTURE” can keep recording your screen until it quits"_qs;
        QTest::newRow("system audio recording")
            << u"AUDIO_CAPTURE"_qs << kKonsaServiceAudioCapture << true << true
            << u"“Fixed AUDIO_CAPTURE” can keep recording your computer’s audio until it quits"_qs;
        // The only pane of the five that asks an administrator and yet has no quit prompt; the
        // empty title selects the branch that expects no alert.
        QTest::newRow("accessibility") << u"ACCESSIBILITY"_qs << kKonsaServiceAccessibility << true << true << QString();
    }

    void fixedConfigurations()
    {
        QFETCH(QString, id);
        QFETCH(QString, konsaID);
        QFETCH(bool, asksAuthorization);
        QFETCH(bool, addsAndRemoves);
        QFETCH(QString, quitTitle);
        // For SCREEN_CAPTURE the app is called "Fixed SCREEN_CAPTURE" and its bundle is
        // com.fixed.screencapture. Each pane gets an app of its own this way.
        const QString name = u"Fixed "_qs + id;
        const QString bundleID = u"com.fixed."_qs + id.toLower().remove(u'_');
        install(bundleID, name);
        // The quit prompt concerns an app that is running while its access changes, so it has to
        // be launched before the switch is moved.
        platform().workspace().launchApplication(bundleID);
        grant(konsaID, bundleID);

        KonsaService* konsaService = service(id);
        QVERIFY(konsaService);
        QCOMPARE(konsaService->konsaID(), konsaID);
        QCOMPARE(konsaService->supportsAddDeleteAction(), addsAndRemoves);
        QTRY_VERIFY(row(*konsaService, name));
        ApplicationItem* item = row(*konsaService, name);
        // onRemove() is a callable that is empty where the page does not remove apps; the cast
        // asks just whether it is set.
        QCOMPARE(bool(item->onRemove()), addsAndRemoves);

        QWindow window;
        // An authorization needs a registered host to be asked from; without one it is refused, as
        // the last road of privacyIndicatorChange shows. The window is declared first, so it
        // outlives the host.
        AuthenticationWindowHost host(&window);
        host.registerHost();
        auto& prompts = platform().prompts();
        // The count runs on through all cases, so only the difference after the change says
        // whether this pane asked.
        const int before = prompts.promptsBegun();
        // The answer has to be ready before the switch moves. It is prepared only where a prompt
        // is expected, so that none is left over for a later case.
        if (asksAuthorization)
            prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        item->setEnabled(false);
        // The database is awaited first and the row second: the value can be stored before the row
        // has stopped being busy.
        QTRY_COMPARE(stored(konsaID, bundleID), int(Platform::kKonsaAuthorizationNone));
        QTRY_VERIFY(!item->processing());
        QCOMPARE(prompts.promptsBegun() - before, asksAuthorization ? 1 : 0);
        // That something does not appear cannot be waited for, so an alert is given 50 ms of event
        // loop to show up before its absence is checked.
        if (quitTitle.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(!AlertManager::shared().currentAlert());
        } else {
            QTRY_VERIFY(AlertManager::shared().currentAlert());
            QCOMPARE(AlertManager::shared().currentAlert()->localizedTitle, std::optional<QString>(quitTitle));
        }
        host.unregisterHost();
    }

    // The camera page shows the plug-in warning while the override was on when the pane was
    // made; the microphone page never does.
    void cameraPluginWarning_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("overrideOn");
        QTest::addColumn<bool>("shown");
        // Three rows suffice: the camera with the override both ways, and the microphone with it
        // on, where a warning would be wrong.
        QTest::newRow("camera, override on") << true << true << true;
        QTest::newRow("camera, override off") << true << false << false;
        QTest::newRow("microphone, override on") << false << true << false;
    }

    void cameraPluginWarning()
    {
        QFETCH(bool, camera);
        QFETCH(bool, overrideOn);
        QFETCH(bool, shown);
        install(u"com.warned.app"_qs, u"Warned"_qs);
        grant(camera ? kKonsaServiceCamera : kKonsaServiceMicrophone, u"com.warned.app"_qs);
        // Must come before the pane is made, because the pane reads the override only once.
        QVERIFY(platform().systemOverrides().setOverride(Platform::SystemOverrides::kLegacyCameraPluginsOverride, overrideOn));
        // A pane of its own is needed here: the provider's camera service was made at the start of
        // the run, before this override was set. It is declared before the view, so the page is
        // destroyed before its model.
        std::unique_ptr<KonsaService> pane;
        if (camera)
            pane = std::make_unique<KonsaServiceCamera>();
        else
            pane = std::make_unique<KonsaServiceMicrophone>();
        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(pane.get())));
        // The app's switch on the page is the sign that the page is built and its list has
        // arrived. Looking for the warning earlier could miss it simply because nothing is there
        // yet.
        QTRY_VERIFY(view.find(u"Warned_Toggle"_qs));
        // Gives the pane's read of the override time to come back, so that the rows expecting no
        // warning do not pass merely by being early.
        settle();
        QCOMPARE(pane->showWarning(), shown);
        QQuickItem* warning = view.find(u"cameraPluginWarning"_qs);
        // A warning item that does not exist and one that is hidden both count as not shown.
        QCOMPARE(warning && warning->isVisible(), shown);
        if (shown) {
            // The pane's notice: the warning symbol, then the words as plain text.
            const auto* mark = warning->findChild<QQuickItem*>(u"noticeMark"_qs);
            const auto* words = warning->findChild<QQuickItem*>(u"managedNoticeText"_qs);
            QVERIFY(mark && words && mark->isVisible());
            QCOMPARE(words->property("text").toString(),
                     u"When using your camera with an unsupported plugin, the camera privacy indicator will not be "
                     "displayed in the menu bar."_qs);
        }

        // Read once: turning the override off later changes nothing in this pane.
        QVERIFY(platform().systemOverrides().setOverride(Platform::SystemOverrides::kLegacyCameraPluginsOverride, !overrideOn));
        // A pane that did follow the override would need time to react; after this its answer
        // would be in.
        settle();
        QCOMPARE(pane->showWarning(), shown);
    }

    // The section shows only where the window server allows suppression, on the camera and
    // microphone pages, checked exactly while the indicator is not suppressed; never on the
    // recording panes.
    void privacyIndicatorSection_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("suppressed");
        QTest::newRow("camera, shown") << u"CAMERA"_qs << true << false;
        QTest::newRow("camera, suppressed") << u"CAMERA"_qs << true << true;
        QTest::newRow("camera, not allowed") << u"CAMERA"_qs << false << false;
        QTest::newRow("microphone, shown") << u"MICROPHONE"_qs << true << false;
        // Suppressed is true here although suppression is not allowed: the permission alone
        // decides whether the section shows.
        QTest::newRow("microphone, not allowed") << u"MICROPHONE"_qs << false << true;
    }

    void privacyIndicatorSection()
    {
        QFETCH(QString, id);
        QFETCH(bool, allowed);
        QFETCH(bool, suppressed);
        install(u"com.indicated.app"_qs, u"Indicated"_qs);
        grant(service(id)->konsaID(), u"com.indicated.app"_qs);
        // Both values are set before the page is loaded, so that the indicator's first read finds
        // them.
        QVERIFY(platform().windowServer().setSuppressionAllowed(allowed));
        QVERIFY(platform().windowServer().setSuppressed(suppressed));

        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(service(id))));
        QTRY_VERIFY(view.find(u"PrivacyIndicatorToggle"_qs));
        // The indicator is the object behind the switch and a QObject child of the section's item,
        // so it is found with findChild rather than among the visual children.
        auto* indicator = view.find(u"PrivacyIndicatorToggle"_qs)->findChild<PrivacyIndicator*>();
        QVERIFY(indicator);
        // The indicator reads the window server in the background; until it has loaded, the
        // section's visibility says nothing.
        QTRY_VERIFY(indicator->loaded());
        // The item exists in either case, and only its visibility follows the permission. That is
        // why it can be looked up before this check.
        QCOMPARE(view.find(u"PrivacyIndicatorToggle"_qs)->isVisible(), allowed);
        if (allowed) {
            QCOMPARE(view.find(u"privacyIndicatorTitle"_qs)->property("text").toString(), u"Privacy Indicators"_qs);
            // The switch has the opposite sense of the stored flag: it is on while the indicator
            // is not suppressed, so suppressed = true must show as unchecked.
            QCOMPARE(view.find(u"Privacy Indicators_Toggle"_qs)->property("checked").toBool(), !suppressed);
        }
        // The recording services live on the shared page and need no view here; an empty trailing
        // view means that they offer no such section at all.
        QVERIFY(recording->screenCaptureService()->trailingView().isEmpty());
        QVERIFY(recording->audioCaptureService()->trailingView().isEmpty());
        QVERIFY(recording->screenCaptureService()->warningView().isEmpty());
    }

    // A change moves the switch at once; written once authorized, the switch then shows what
    // the window server read back; refused, it goes back and nothing is written.
    void privacyIndicatorChange_data()
    {
        QTest::addColumn<int>("road");  // 0 cancelled, 1 granted, 2 granted but not applied, 3 no view to ask
        QTest::addColumn<bool>("flagAfter");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("cancelled") << 0 << false << true;
        QTest::newRow("granted") << 1 << true << false;
        // The administrator agrees but the window server drops the write. The flag read back is
        // still false, so the switch has to return to on although nothing was refused.
        QTest::newRow("write not applied") << 2 << false << true;
        // Differs from cancelling in that no prompt can be put up at all; the outcome for the flag
        // and the switch is the same.
        QTest::newRow("no view can authorize") << 3 << false << true;
    }

    void privacyIndicatorChange()
    {
        QFETCH(int, road);
        QFETCH(bool, flagAfter);
        QFETCH(bool, shownAfter);
        install(u"com.indicated.app"_qs, u"Indicated"_qs);
        grant(kKonsaServiceCamera, u"com.indicated.app"_qs);
        // Only the permission is set: cleanup() of the cases before has left suppression off, so
        // the switch starts checked.
        QVERIFY(platform().windowServer().setSuppressionAllowed(true));

        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(service(u"CAMERA"_qs))));
        QQuickItem* toggle = nullptr;
        // The pointer is assigned inside the condition, so each retry looks the switch up afresh,
        // and the wait ends only when it is also visible.
        QTRY_VERIFY((toggle = view.find(u"Privacy Indicators_Toggle"_qs)) && toggle->isVisible());
        auto* indicator = view.find(u"PrivacyIndicatorToggle"_qs)->findChild<PrivacyIndicator*>();
        QTRY_VERIFY(indicator->loaded());
        QVERIFY(toggle->property("checked").toBool());

        AuthenticationWindowHost host(view.window());
        // For road 3 the host exists but is never registered, which leaves the change nothing to
        // ask from.
        if (road != 3)
            host.registerHost();
        auto& prompts = platform().prompts();
        // The answer is set before the click. Road 3 gets none, since no prompt will use it up.
        if (road == 0)
            prompts.cancelNextPrompt();
        else if (road != 3)
            prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        // Applies to one write only, so it is set right before the click that causes that write.
        if (road == 2)
            platform().windowServer().ignoreNextWrite();
        // Collects the state at each change signal, so that the first move is still on record
        // after the switch has gone back.
        QList<bool> shown;
        // The lambda refers to locals of this function while the sender and the receiver live on,
        // so the connection is cut by hand at the end.
        const auto following =
            connect(indicator, &PrivacyIndicator::stateChanged, this, [&] { shown.append(indicator->state()); });
        QmlTestView::click(toggle);
        // Checked straight after the click and before any wait: the move must not depend on the
        // authorization or the write.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), false);  // the switch moves at once
        settle();
        QTRY_COMPARE(toggle->property("checked").toBool(), shownAfter);
        QTRY_COMPARE(Platform::windowServer().suppressPrivacyIndicatorOnExternalDisplays(), flagAfter);
        // The values are compared once more after a further settle, so that an expected value that
        // was only passing through does not count.
        settle();
        QCOMPARE(toggle->property("checked").toBool(), shownAfter);
        // Whatever the road, the indicator must end as the inverse of what the window server
        // holds.
        QCOMPARE(indicator->state(), !Platform::windowServer().suppressPrivacyIndicatorOnExternalDisplays());
        disconnect(following);
        host.unregisterHost();
    }

    // Two quick changes of the switch, the first still being written when the second is made:
    // the second is written after it, so the last choice is the one stored and shown.
    void privacyIndicatorQuickChanges()
    {
        install(u"com.indicated.app"_qs, u"Indicated"_qs);
        grant(kKonsaServiceCamera, u"com.indicated.app"_qs);
        auto& windowServer = platform().windowServer();
        QVERIFY(windowServer.setSuppressionAllowed(true));
        QVERIFY(windowServer.setSuppressed(false));

        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(service(u"CAMERA"_qs))));
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = view.find(u"Privacy Indicators_Toggle"_qs)) && toggle->isVisible());
        auto* indicator = view.find(u"PrivacyIndicatorToggle"_qs)->findChild<PrivacyIndicator*>();
        QTRY_VERIFY(indicator->loaded());
        AuthenticationWindowHost host(view.window());
        host.registerHost();
        auto& prompts = platform().prompts();
        // Both changes' writes pending: the pane's loads name it once, with their count.
        const auto bothInFlight = [] {
            return PendingLoads::shared().pending().contains(u"Privacy Indicators setting (2)"_qs);
        };

        // Has to be set before the first click, or that write could be through before the second
        // change is made.
        windowServer.holdNextWrite();
        // A failing check returns from the test early; the guard then still lets the held write
        // go, so that it does not stay waiting into cleanup(). On the normal way out it runs after
        // the release below.
        const auto releasing = qScopeGuard([&] { windowServer.releaseHeldWrite(); });
        // The number of writes so far, taken as the base for the count of two below. The name
        // hides the helper stored() within this test.
        const int stored = windowServer.writesStored();
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        QmlTestView::click(toggle);  // off: held in the window server
        // From here the first write is known to sit in the window server, so the second click
        // falls into the middle of it and not before it.
        QTRY_VERIFY(windowServer.heldWriteWaiting());
        QVERIFY(!toggle->property("checked").toBool());
        // Taken between the clicks, to find out whether the second change asks the administrator
        // again.
        const int asked = prompts.promptsBegun();
        QmlTestView::click(toggle);  // on again, while the first is being written
        QVERIFY(toggle->property("checked").toBool());
        // The test accepts either way, a new prompt or none, and prepares an answer only when one
        // has begun, so that none is left over.
        if (prompts.promptsBegun() > asked)
            prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        // The second change is handed over (or, written beside the first, already stored).
        QTRY_VERIFY(bothInFlight() || windowServer.writesStored() > stored);
        windowServer.releaseHeldWrite();
        // Exactly two more writes: a second change that was dropped, or merged into the first,
        // would stop the count at one.
        QTRY_COMPARE(windowServer.writesStored(), stored + 2);
        QTRY_VERIFY(PendingLoads::shared().settled());
        settle();
        // The first click asked for suppression (true) and the second took it back (false).
        // Written in the other order, the flag would end as true and the switch would show the
        // wrong choice.
        QCOMPARE(Platform::windowServer().suppressPrivacyIndicatorOnExternalDisplays(), false);
        QCOMPARE(indicator->state(), true);
        QVERIFY(toggle->property("checked").toBool());
        host.unregisterHost();
    }

    // One page for both recording consents, screen recording first, both sections present
    // without any grant; each section keeps its own selection.
    void recordingPage()
    {
        PrivacyServicesProvider& provider = PrivacyServicesProvider::shared();
        // Both keys lead to the same object, so a link to either consent opens the one page.
        QCOMPARE(provider.serviceForElementKey(u"Privacy_ScreenCapture"_qs), recording);
        QCOMPARE(provider.serviceForElementKey(u"Privacy_AudioCapture"_qs), recording);
        // Not empty although nothing is granted yet: the page counts its two sections, which stay
        // present without apps.
        QVERIFY(!recording->isAppListEmpty());

        QmlTestView view;
        QVERIFY(view.load(kRecordingView, with(recording)));
        QQuickItem* screen = nullptr;
        QQuickItem* audio = nullptr;
        QTRY_VERIFY((screen = view.find(u"SCREEN_CAPTURE_Section"_qs)) && (audio = view.find(u"AUDIO_CAPTURE_Section"_qs)));
        // Both sections contain parts with the same object names, so each is searched from its own
        // root; a search over the whole view could find the other section's part.
        QTRY_VERIFY(within(screen, u"noItems"_qs) && within(screen, u"noItems"_qs)->isVisible());
        QTRY_VERIFY(within(audio, u"noItems"_qs) && within(audio, u"noItems"_qs)->isVisible());
        // Compared in scene coordinates, where a smaller y is higher up, so the result does not
        // depend on how the sections are nested.
        QVERIFY(screen->mapToScene({0, 0}).y() < audio->mapToScene({0, 0}).y());
        QCOMPARE(within(screen, u"sectionHeader"_qs)->property("text").toString(), u"Screen Recording"_qs);
        QCOMPARE(within(audio, u"sectionHeader"_qs)->property("text").toString(), u"System Audio Recording Only"_qs);
        // One add button for each section.
        QCOMPARE(view.findAll(u"addButton"_qs).size(), 2);

        install(u"com.recorder.app"_qs, u"Recorder"_qs);
        grant(kKonsaServiceScreenCapture, u"com.recorder.app"_qs);
        QTRY_VERIFY(within(screen, u"Recorder_Row"_qs));
        // Checked after the screen section has taken the row, so the audio section has had the
        // same chance to show it.
        QVERIFY(!within(audio, u"Recorder_Row"_qs));
        // Row 0 is the recorder app, the only one with this grant, since cleanup() empties the
        // lists between cases.
        recording->screenCaptureService()->selectRow(0);
        QCOMPARE(recording->screenCaptureService()->selection().size(), 1);
        QVERIFY(recording->audioCaptureService()->selection().isEmpty());
        // The remove buttons show that the selections are separate on the page as well, not just
        // in the two services.
        QTRY_VERIFY(within(screen, u"removeButton"_qs)->isEnabled());
        QVERIFY(!within(audio, u"removeButton"_qs)->isEnabled());
        // The service outlives this case, and so would its selection.
        recording->screenCaptureService()->clearSelection();
    }

    // A profile-managed app: locked, with the profile notice and no remove action; a change of
    // it writes nothing, announces nothing and goes back, also after authorization.
    void managedAccessibilityAppRefusesChanges()
    {
        install(u"com.managed.app"_qs, u"Managed"_qs);
        install(u"com.free.app"_qs, u"Free"_qs);
        // Set before the grants, because the profile is asked when the list is built and the
        // grants are what bring the rows in.
        QVERIFY(platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(QStringList{u"com.managed.app"_qs}));
        grant(kKonsaServiceAccessibility, u"com.managed.app"_qs);
        grant(kKonsaServiceAccessibility, u"com.free.app"_qs);
        KonsaService* accessibility = service(u"ACCESSIBILITY"_qs);

        QmlTestView view;
        QVERIFY(view.load(kServiceView, with(accessibility)));
        QTRY_VERIFY(view.find(u"Managed_Toggle"_qs) && view.find(u"Free_Toggle"_qs));
        ApplicationItem* managed = row(*accessibility, u"Managed"_qs);
        // The remove action goes together with the lock: the managed row has none, while the free
        // row below has one on the same page.
        QVERIFY(managed->itemISManaged() && managed->isManaged() && !managed->onRemove());
        QVERIFY(!view.find(u"Managed_Toggle"_qs)->isEnabled());
        QTRY_VERIFY(view.find(u"Managed_Managed"_qs) && view.find(u"Managed_Managed"_qs)->isVisible());
        ApplicationItem* free = row(*accessibility, u"Free"_qs);
        QVERIFY(!free->isManaged() && free->onRemove());

        AuthenticationWindowHost host(view.window());
        host.registerHost();
        const int postsBefore = accessibilityPosts();
        // A valid administrator's answer stands ready, so that a change that does not happen
        // cannot be put down to a missing authorization.
        platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        // Goes to the row directly, past the disabled switch, so the refusal has to come from the
        // row itself.
        managed->setEnabled(false);
        QTRY_VERIFY(!managed->processing());
        QVERIFY(managed->enabled());
        // Lets a late write or announcement arrive before the checks that there was none.
        settle();
        QCOMPARE(stored(kKonsaServiceAccessibility, u"com.managed.app"_qs), int(Platform::kKonsaAuthorizationFull));
        QCOMPARE(accessibilityPosts(), postsBefore);

        // The profile is asked again at the next list build.
        QVERIFY(platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(QStringList{}));
        // A change of the profile alone is not what the test relies on: the new app's grant makes
        // the page build its list again.
        install(u"com.third.app"_qs, u"Third"_qs);
        grant(kKonsaServiceAccessibility, u"com.third.app"_qs);
        QTRY_VERIFY(row(*accessibility, u"Third"_qs));
        // Looked up again because a row whose managed state changed may be a new object; the old
        // pointer must not be used after the rebuild.
        managed = row(*accessibility, u"Managed"_qs);
        QVERIFY(!managed->isManaged() && managed->onRemove());
        QTRY_VERIFY(view.find(u"Managed_Toggle"_qs)->isEnabled());
        QVERIFY(row(*accessibility, u"Free"_qs) == free);  // unchanged rows are kept
        host.unregisterHost();
    }

    // An unmanaged change is written after authorization and announced once, after the
    // database took it, with options 3; a change the database refuses is not announced.
    void accessibilityChangeIsAnnouncedAfterTheWrite_data()
    {
        // An invalid QVariant means no profile, which is different from a valid one holding an
        // empty list; both must let the change through.
        QTest::addColumn<QVariant>("profile");  // none, or the managed list
        QTest::addColumn<bool>("refusedByDatabase");
        QTest::newRow("no profile") << QVariant() << false;
        QTest::newRow("profile naming no app") << QVariant(QStringList{}) << false;
        QTest::newRow("profile naming another app") << QVariant(QStringList{u"com.other.app"_qs}) << false;
        // The refusal comes from the record, not from the profile: the test stores it as managed,
        // and the database then does not take the change.
        QTest::newRow("database refuses") << QVariant() << true;
    }

    void accessibilityChangeIsAnnouncedAfterTheWrite()
    {
        QFETCH(QVariant, profile);
        QFETCH(bool, refusedByDatabase);
        // A managed record stays: the refused case has an app of its own.
        const QString name = refusedByDatabase ? u"Locked"_qs : u"Announced"_qs;
        const QString bundleID = refusedByDatabase ? u"com.locked.app"_qs : u"com.announced.app"_qs;
        install(bundleID, name);
        platform().workspace().launchApplication(bundleID);
        // Without a profile nothing needs to be set, since cleanup() of the cases before has
        // cleared it.
        if (profile.isValid())
            QVERIFY(platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(profile.toStringList()));
        // Starts from none, so that switching on is a real change. The last argument makes the
        // record managed in the refused case.
        grant(kKonsaServiceAccessibility, bundleID, Platform::kKonsaAuthorizationNone, refusedByDatabase);
        KonsaService* accessibility = service(u"ACCESSIBILITY"_qs);
        QTRY_VERIFY(row(*accessibility, name));
        ApplicationItem* item = row(*accessibility, name);

        // Stays at -1 if no announcement arrives, which the refused case checks at the end.
        int valueWhenAnnounced = -1;
        QObject listener;
        Platform::distributedCenter().addObserver(KonsaServiceAccessibility::kAccessibilityAPINotification, &listener,
                                                  [&](const QString&, const QVariantMap& userInfo) {
                                                      QVERIFY(userInfo.isEmpty());
                                                      // Reads the database at the moment of the
                                                      // announcement. Had it been posted before the write,
                                                      // this would pick up none instead of full, and the
                                                      // comparison below would fail.
                                                      valueWhenAnnounced = stored(kKonsaServiceAccessibility, bundleID);
                                                  });
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        const int postsBefore = accessibilityPosts();
        platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        item->setEnabled(true);
        QTRY_VERIFY(!item->processing());
        settle();
        if (refusedByDatabase) {
            // The switch must have gone back to off, because the stored value never changed.
            QVERIFY(!item->enabled());
            QCOMPARE(accessibilityPosts(), postsBefore);
            QCOMPARE(valueWhenAnnounced, -1);
        } else {
            QCOMPARE(stored(kKonsaServiceAccessibility, bundleID), int(Platform::kKonsaAuthorizationFull));
            // Exactly one more than before: a second announcement of the same change would fail
            // here.
            QTRY_COMPARE(accessibilityPosts(), postsBefore + 1);
            // The last journal entry is the one just counted, as the change under test is the only
            // one made.
            QCOMPARE(platform().distributedCenter().journal().last().options, 3u);
            QTRY_COMPARE(valueWhenAnnounced, int(Platform::kKonsaAuthorizationFull));
        }
        // The app was launched above, so a pane with a quit prompt would have had its reason to
        // show one.
        QVERIFY(!AlertManager::shared().currentAlert());  // never a quit prompt
        host.unregisterHost();
    }

    void isAppPathManaged_data()
    {
        QTest::addColumn<QString>("path");  // "@NAME" stands for an app installed as NAME
        QTest::addColumn<QStringList>("managedIDs");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("logged");
        // The managed list may hold bundle identifiers and plain paths side by side; the rows
        // below match one of each.
        const QStringList ids{u"com.listed.app"_qs, u"/Dovra/Tools/listed-tool"_qs};
        QTest::newRow("listed bundle") << u"@Listed"_qs << ids << true << false;
        QTest::newRow("unlisted bundle") << u"@Unlisted"_qs << ids << false << false;
        QTest::newRow("empty list") << u"@Listed"_qs << QStringList() << false << false;
        QTest::newRow("empty path") << QString() << ids << false << false;
        // A tool without a bundle has no identifier, so the path itself is looked up in the list.
        QTest::newRow("no bundle, path listed") << u"/Dovra/Tools/listed-tool"_qs << ids << true << false;
        // Only this row expects the error: there is neither a bundle to name the app nor an entry
        // for its path.
        QTest::newRow("no bundle, path not listed") << u"/Dovra/Tools/other-tool"_qs << ids << false << true;
        // The bundle's folder is there but gives no identifier. It counts as not managed, and no
        // error is logged.
        QTest::newRow("bundle without identifier") << u"@NoIdentifier"_qs << ids << false << false;
    }

    void isAppPathManaged()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, managedIDs);
        QFETCH(bool, managed);
        QFETCH(bool, logged);
        install(u"com.listed.app"_qs, u"Listed"_qs);
        install(u"com.unlisted.app"_qs, u"Unlisted"_qs);
        const QString bare = MachineLayout::app(u"NoIdentifier"_qs, machine->path());
        // Creates nothing but the Contents folder, so the bundle has no information file to take
        // an identifier from.
        QVERIFY(QDir().mkpath(bare + u"/Contents"_qs));
        // "@Listed" becomes the path of the app named Listed under this machine's folder. Paths
        // without the sign are used as they are, and an empty path stays empty.
        if (path.startsWith(u'@'))
            path = MachineLayout::app(path.mid(1), machine->path());

        // Starts after the apps are set up, so that only messages from the call under test are
        // counted.
        LogCapture log;
        QCOMPARE(KonsaServiceAccessibility::isAppPathManaged(path, managedIDs), managed);
        QCOMPARE(log.count(u"*** ERROR *** Unable to get bundleID for: "_qs + path), logged ? 1 : 0);
        // The check above looks for the message with this very path; this one counts it with
        // whatever path, so an error naming something else is noticed too.
        QCOMPARE(log.messages().filter(u"Unable to get bundleID"_qs).size(), logged ? 1 : 0);
    }
};

QTEST_MAIN(TestFixedConsentPanes)
#include "tst_FixedConsentPanes.moc"
