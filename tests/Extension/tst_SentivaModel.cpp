// The pane model: reveal routing and scheduling, open parameters, selection and the host.

#include "KonsaRelay.h"
#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Devices/TransportRestrictedMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "SentivaModel.h"
#include "Support/PendingLoads.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <map>
#include <memory>

namespace {
// Wraps the enum for a navigation path, which is a QVariantList holding two kinds of entry:
// SecurityItemType values for the security pages and QString service ids for the privacy pages.
// The router test tells them apart by typeId.
QVariant type(SecurityItemType t) { return QVariant::fromValue(t); }
} // namespace

// Drives the pane model in this process, except for one test that starts the zemvar program. Each
// in-process test declares its TestMachine before the model, so the model is destroyed first,
// while the machine still exists. Tests that look at the exact log let loading finish before they
// create their LogCapture; otherwise messages of the load would mix with those of the call under
// test. Calls that act later, such as revealElement, are followed by QTRY checks, which keep the
// event loop running.
class TestSentivaModel : public QObject {
    Q_OBJECT

private slots:
    void initialState()
    {
        // The capture comes before the model because the construction message is counted below.
        TestMachine machine;
        LogCapture log;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        QVERIFY(!model.showAdvancedSheet());
        QCOMPARE(model.scrollToPublisher(), ScrollNavKey::none());
        QVERIFY(model.navigationPath().isEmpty());
        QVERIFY(!model.switchToSubpaneExtensionID());
        QCOMPARE(model.trm()->bastraMode(), model.bastraMode());
        // QCOMPARE takes the order into account too: system.preferences stands first here, but
        // last once the pane has been unselected and selected again, as selection() shows. The
        // parentheses keep the commas of the braces from splitting the macro's arguments.
        QCOMPARE(model.authConfiguration().rights(),
                 (QStringList{u"system.preferences"_qs, u"system.preferences.security"_qs,
                              u"com.orvane.Volmar.reserveKEK"_qs, u"system.services.directory.configure"_qs}));
        QVERIFY(log.messages().filter(u"\"Pane load start\""_qs).size() == 1);
        // Named from the catalogue without any view (made first in this process), however soon
        // the services are made.
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        // The lookup result is dereferenced unchecked, so this has to follow the wait for the
        // services.
        QCOMPARE(model.privacyProvider()->serviceWithID(u"CAMERA"_qs)->name(), u"Camera"_qs);
    }

    // Each row gives one key and the whole state expected after it, starting from an open PHOTOS
    // page with enableOstrem false. A row with an empty path therefore also says that the open
    // page is closed, even when the key is refused.
    void router_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("scroll");  // description of the scroll target
        QTest::addColumn<QVariantList>("path");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("switchTo");
        QTest::addColumn<bool>("enableOstrem");
        const QVariantList none;
        QTest::newRow("Security") << u"Security"_qs << u"Will present Security"_qs << u"securitySection"_qs << none << false << QString() << false;
        QTest::newRow("General") << u"General"_qs << u"Will present Security(old general)"_qs << u"securitySection"_qs << none << false << QString() << false;
        // Pushes the same page as the Ostrem key; the difference is the flag in the last column,
        // which asks for the enrollment to begin.
        QTest::newRow("enableFDEFlow") << u"enableFDEFlow"_qs << u"Will go through Ostrem enrollment"_qs << u"securitySection"_qs
                                       << QVariantList{type(SecurityItemType::ostrem)} << false << QString() << true;
        QTest::newRow("Ostrem") << u"Ostrem"_qs << u"Will open Ostrem"_qs << u"securitySection"_qs
                                << QVariantList{type(SecurityItemType::ostrem)} << false << QString() << false;
        QTest::newRow("Accessories") << u"Accessories"_qs << u"Will open Accessories"_qs << u"securitySection"_qs
                                     << QVariantList{type(SecurityItemType::inputAccessories)} << false << QString() << false;
        QTest::newRow("BastraMode") << u"BastraMode"_qs << u"Will open Bastra Mode"_qs << u"securitySection"_qs
                                    << QVariantList{type(SecurityItemType::bastraMode)} << false << QString() << false;
        QTest::newRow("Advanced") << u"Advanced"_qs << u"Will present Advanced"_qs << u"securitySection"_qs << none << true << QString() << false;
        // A switch to another extension pushes no page. This key still scrolls to the security
        // section, whereas the Domvik one leaves no scroll target.
        QTest::newRow("Ferrolet") << u"Ferrolet"_qs << u"Will open Ferrolet"_qs << u"securitySection"_qs << none << false
                                  << u"com.orvane.Ferrolet-Settings.extension"_qs << false;
        QTest::newRow("Domvik") << u"Privacy_DomvikAccessories"_qs << u"Will switch to Domvik extension"_qs << u"none"_qs << none
                                << false << u"com.orvane.Home.PrivacySettingsExtension"_qs << false;
        QTest::newRow("camera") << u"Privacy_Camera"_qs << u"Opening CAMERA…"_qs << u"privacyCAMERA"_qs
                                << QVariantList{u"CAMERA"_qs} << false << QString() << false;
        // Key and service id differ here: the log line, the scroll target and the path carry
        // SCREENANDAUDIOCAPTURE, while the service itself remembers Privacy_ScreenCapture, which
        // router() checks last.
        QTest::newRow("second key of a service") << u"Privacy_ScreenCapture"_qs << u"Opening SCREENANDAUDIOCAPTURE…"_qs
                                                 << u"privacySCREENANDAUDIOCAPTURE"_qs << QVariantList{u"SCREENANDAUDIOCAPTURE"_qs}
                                                 << false << QString() << false;
        QTest::newRow("special service") << u"Privacy_NudityDetection"_qs << u"Opening Sensitive Content Warning…"_qs
                                         << u"privacySensitive Content Warning"_qs
                                         << QVariantList{u"Sensitive Content Warning"_qs} << false << QString() << false;
        // Service keys match as a whole: Privacy_Cam does not find Privacy_Camera. It is reported
        // as a missing service, while keys without the Privacy_ prefix below are reported as
        // invalid.
        QTest::newRow("prefix of a key") << u"Privacy_Cam"_qs << u"No service for Privacy_Cam"_qs << u"none"_qs << none
                                         << false << QString() << false;
        QTest::newRow("raw value") << u"InputAccessories"_qs << u"invalid key: InputAccessories"_qs << u"none"_qs << none
                                   << false << QString() << false;
        // Matching respects case, so this is not the Security key of the first row.
        QTest::newRow("lower case") << u"security"_qs << u"invalid key: security"_qs << u"none"_qs << none << false
                                    << QString() << false;
    }

    void router()
    {
        QFETCH(QString, key);
        QFETCH(QString, logLine);
        QFETCH(QString, scroll);
        QFETCH(QVariantList, path);
        QFETCH(bool, advanced);
        QFETCH(QString, switchTo);
        QFETCH(bool, enableOstrem);
        TestMachine machine;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        // Set before each row, so that the last column shows what this reveal did and not what an
        // earlier row left in the shared object.
        Ostrem::shared().setEnableOstrem(false);
        model.setNavigationPath({u"PHOTOS"_qs});  // a page is open

        LogCapture log;
        // Routes within the call, so the checks below need no wait; revealElement, in contrast,
        // returns before anything has moved.
        model.privateRevealElement(key);
        // The bare key is logged ahead of the routing decision, also for keys that are then
        // refused.
        QCOMPARE(log.entries().first().message, key);
        QVERIFY(log.contains(logLine));
        QCOMPARE(model.scrollToPublisher().description(), scroll);
        QCOMPARE(model.navigationPath(), path);
        QCOMPARE(model.showAdvancedSheet(), advanced);
        // The table has a plain string column, so a missing extension id is compared as an empty
        // string.
        QCOMPARE(model.switchToSubpaneExtensionID().value_or(QString()), switchTo);
        QCOMPARE(Ostrem::shared().enableOstrem(), enableOstrem);
        // Only privacy pages have a string at the front of the path. The service found by that id
        // must hold the key as it was given, so that its page can scroll to the part that was
        // asked for.
        if (!path.isEmpty() && path.first().typeId() == QMetaType::QString)
            QCOMPARE(model.privacyProvider()->serviceWithID(path.first().toString())->scrollToService(),
                     std::optional<QString>(key));
    }

    // Two reveals arrive before the services exist. The later one replaces the earlier, waits for
    // the load and then runs once; a reveal after loading takes effect without that wait.
    void revealsBeforeAndAfterLoading()
    {
        TestMachine machine;
        LogCapture log;
        // Hold the pool, so that the services are still loading while both reveals arrive.
        QSemaphore gate;
        // One blocking task per pool thread fills the pool, and the loading work queues behind
        // them. With four threads, four tasks wait on the semaphore and release(4) lets all of
        // them go.
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([&gate] { gate.acquire(); });
        Sentiva::Model model;
        model.revealElement(u"Security"_qs);
        model.revealElement(u"Privacy_Camera"_qs);
        QVERIFY(model.navigationPath().isEmpty());  // returns at once
        // Gives the queued reveals their chance to run. The services must still be missing
        // afterwards, which shows that the reveals really have to wait.
        QCoreApplication::processEvents();
        QVERIFY(!model.privacyProvider()->didLoadKonsaServices());
        gate.release(threads);
        QTRY_COMPARE(model.navigationPath(), QVariantList{u"CAMERA"_qs});
        QCOMPARE(model.scrollToPublisher(), ScrollNavKey::privacy(u"CAMERA"_qs));
        // The first reveal was dropped, not merely overtaken: it never reached the router.
        QVERIFY(!log.contains(u"Will present Security"_qs));

        model.revealElement(u"Ostrem"_qs);
        QTRY_COMPARE(model.navigationPath(), QVariantList{type(SecurityItemType::ostrem)});
        QCOMPARE(log.count(u"Opening CAMERA…"_qs), 1);  // the deferred reveal ran once
    }

    // The first column holds the raw bytes of the event, the second the text that the log must
    // contain once they are decoded.
    void openParameter_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("revealed");
        QTest::newRow("no trailing zero") << QByteArray("Privacy_Microphone") << u"Privacy_Microphone"_qs;
        // The length has to be given, since the constructor would otherwise stop at the zero byte:
        // 14 characters, the zero and 4 more make 19. Decoding ends at the zero.
        QTest::newRow("zero in the middle") << QByteArray("Privacy_Camera\0junk", 19) << u"Privacy_Camera"_qs;
        // The byte 0xFF cannot occur in UTF-8, so it decodes to the replacement character U+FFFD
        // and the rest of the text is kept.
        QTest::newRow("ill-formed") << QByteArray("Sec\xffurity") << u"Sec\ufffdurity"_qs;
        // From outside: it cannot add a line of its own to the log.
        QTest::newRow("line break") << QByteArray("Privacy_Camera\nWill present Security")
                                    << u"Will present privacy: Privacy_Camera\\nWill present Security"_qs;
    }

    void openParameter()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, revealed);
        TestMachine machine;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        // Created after loading, so that the first entry is the empty line that
        // handleOpenParameter writes.
        LogCapture log;
        model.handleOpenParameter(Platform::EventDescriptor{data});
        // Waits, because the reveal is carried out after the call has returned.
        QTRY_VERIFY(log.contains(revealed));
        QCOMPARE(log.entries().first().message, QString());
        // Looks at every message, not just the expected one: a line break in the parameter has to
        // appear as a backslash and an n, wherever the text is logged.
        for (const QString& message : log.messages())
            QVERIFY2(!message.contains(u'\n'), qPrintable(message));
    }

    // An event without data stands for a parameter that could not be copied. The model logs an
    // error and reveals nothing.
    void openParameterCopyFails()
    {
        TestMachine machine;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        // The provider has to be ready before the log is captured, or its messages could fall
        // among those looked at below.
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
        QTest::qWait(300);  // the consent services have had their first records
        LogCapture log;
        model.handleOpenParameter(Platform::EventDescriptor{std::nullopt});
        // No wait here: the error is written during the call itself.
        QVERIFY(log.contains(u"Couldn’t open parameter"_qs, QtCriticalMsg));
        // Runs the event loop briefly, so that a reveal queued by mistake would have logged before
        // the entries are counted.
        QTest::qWait(20);
        QStringList shared;
        // Other categories may log at any time; the count is taken over this one alone.
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.category == u"com.orvane.zemvar.shared"_qs)
                shared.append(entry.message);
        }
        QCOMPARE(shared.size(), 2);  // the empty line and the error, no reveal
    }

    // A file URL is logged as its local path, any other as the whole URL. Comparing the complete
    // list also shows that nothing else was logged, so no reveal was started.
    void openDocumentOnlyLogs()
    {
        TestMachine machine;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        LogCapture log;
        model.openDocument(QUrl(u"file:///tmp/report.json"_qs));
        model.openDocument(QUrl(u"x-orvane.zemvar:"_qs));
        QCOMPARE(log.messages(), (QStringList{u"/tmp/report.json"_qs, u"x-orvane.zemvar:"_qs}));
        QVERIFY(model.navigationPath().isEmpty());
    }

    // Selection adds the right system.preferences and unselecting takes it away; the other three
    // rights stay in place throughout.
    void selection()
    {
        TestMachine machine;
        Sentiva::Model model;
        QTRY_VERIFY(model.trm()->loaded());  // its accessory read has said what it says
        const QStringList others{u"system.preferences.security"_qs, u"com.orvane.Volmar.reserveKEK"_qs,
                                 u"system.services.directory.configure"_qs};
        model.willSelect();
        // Selecting twice in a row must not add the right a second time, or a single unselect
        // could leave one behind.
        model.willSelect();
        QCOMPARE(model.authConfiguration().rights().count(u"system.preferences"_qs), 1);
        model.didUnselect();
        QCOMPARE(model.authConfiguration().rights(), others);
        model.willSelect();
        // The right comes back at the end of the list, not at its former first place.
        QCOMPARE(model.authConfiguration().rights(), others + QStringList{u"system.preferences"_qs});
    }

    // Starts the built program in a process of its own and reads its log from standard error, to
    // show that the command-line reveal takes the same way through the model.
    void hostRoutesRevealThroughTheModel()
    {
        QTemporaryDir dir;
        QProcess zemvar;
        // Without --quit-after-load the program would keep its window open and the wait below
        // would run into its 60 seconds.
        zemvar.start(QStringLiteral(ZEMVAR_PATH), {u"--machine"_qs, dir.path() + u"/m"_qs, u"--reveal"_qs,
                                                   u"Privacy_Camera"_qs, u"--quit-after-load"_qs});
        QVERIFY(zemvar.waitForFinished(60000));
        QCOMPARE(zemvar.exitCode(), 0);
        const QString err = QString::fromUtf8(zemvar.readAllStandardError());
        QVERIFY2(err.contains(u"Will present privacy: Privacy_Camera"_qs), qPrintable(err));
        QVERIFY(err.contains(u"Opening CAMERA…"_qs));
    }
    // The pane says it has loaded only once its services are made and every consent service has
    // built its list from the records; a change of the database makes it load again.
    void loadedOnceServicesAndTheirListsAre()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        Sentiva::Model model;
        // Checked right after construction: loading goes on after the constructor returns, and the
        // state can already name what is pending.
        QVERIFY(!model.loadState().loaded);
        QVERIFY(!model.loadState().pending.isEmpty());
        int loadedTimes = 0;
        QStringList notReady;
        // Called on changes of the load state. It looks at the services at the very moment the
        // model reports itself loaded, since a check made later could miss lists that were
        // finished too late.
        model.setLoadStateObserver([&] {
            if (!model.loadState().loaded)
                return;
            ++loadedTimes;
            PrivacyServicesProvider* provider = model.privacyProvider();
            if (!provider->didLoadKonsaServices())
                notReady << u"services"_qs;
            // Services of other kinds are skipped: the cast gives null for them.
            for (PrivacyService* service : provider->services()) {
                if (qobject_cast<KonsaService*>(service) && !service->appListIsReady())
                    notReady << service->id();
            }
        });
        QTRY_COMPARE(loadedTimes, 1);
        QVERIFY(model.trm()->loaded());  // its accessory read has said what it says
        QCOMPARE(notReady, QStringList());
        QVERIFY(model.loadState().pending.isEmpty());
        PrivacyService* camera = model.privacyProvider()->serviceWithID(u"CAMERA"_qs);
        // Reads the list afresh at each call, so the same lambda serves before and after the
        // change. The comparisons below cover the order of the rows as well.
        const auto names = [camera] {
            QStringList list;
            for (const ApplicationItem* row : camera->appList())
                list << row->name();
            return list;
        };
        QCOMPARE(names(), (QStringList{u"Brightcast Studio"_qs, u"Chatterly"_qs, u"Meetly"_qs}));

        QCOMPARE(machine.dovractl({u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.tunebox.player"_qs, u"full"_qs}), 0);
        // The change takes the state out of loaded and back again, which makes the second count;
        // the observer has then checked every list once more.
        QTRY_COMPARE(loadedTimes, 2);
        QCOMPARE(notReady, QStringList());
        QCOMPARE(names(), (QStringList{u"Brightcast Studio"_qs, u"Chatterly"_qs, u"Meetly"_qs, u"Tunebox"_qs}));
        // The model was declared before the counter and the list, so it outlives them. Clearing
        // the observer keeps a late notification from writing into destroyed locals.
        model.setLoadStateObserver({});
    }

    // The consent services follow the pane model's own provider: a change of the consent
    // database runs one record query, and the service whose records changed builds its rows once.
    void oneRecordQueryAndOneBuildPerChange()
    {
        TestMachine machine;
        // The returned string serves below as the client of the record, in its path form.
        const QString lens = machine.platform().workspace().installApplication(u"com.lens.app"_qs, u"Lens"_qs);
        auto relay = std::make_shared<KonsaRelay>(machine.platform().services().konsa);
        // Atomic, so that the hook may count from any thread.
        std::atomic_int queries = 0;
        relay->onQuery = [&queries] { ++queries; };
        // Copies the set of services and swaps in the relay for the consent service alone. This
        // has to be installed before the model is made, so that its first query is already
        // counted.
        Platform::Services services = machine.platform().services();
        services.konsa = relay;
        Platform::install(services);
        // Puts the machine's own services back on every way out, including the early return of a
        // failed check. It was declared before the model, so it runs after the model is gone, and
        // before the relay and the counter are.
        const auto restore = qScopeGuard([&machine] { machine.platform().install(); });

        Sentiva::Model model;
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        QTRY_VERIFY(PendingLoads::shared().settled());
        // One provider serves both the model and the shared access; two would each need a query of
        // their own.
        QCOMPARE(&PrivacyServicesProvider::shared(), model.privacyProvider());
        QCOMPARE(queries.load(), 1);
        // The spies start once the first load has settled, so they count only the builds that the
        // change below causes.
        std::map<PrivacyService*, std::unique_ptr<QSignalSpy>> builds;
        for (PrivacyService* service : model.privacyProvider()->services()) {
            if (qobject_cast<KonsaService*>(service))
                builds[service] = std::make_unique<QSignalSpy>(service, &PrivacyService::appListChanged);
        }
        PrivacyService* camera = model.privacyProvider()->serviceWithID(u"CAMERA"_qs);
        // Without this entry the last loop would never expect a build and would pass with nothing
        // built.
        QVERIFY(builds.count(camera));

        using Stored = Simulated::SimulatedKonsaService::StoredRecord;
        // Written to the simulated service directly, not through the relay.
        QCOMPARE(machine.platform().konsa().put(Stored::make(u"kKonsaServiceCamera"_qs, {lens, Platform::kKonsaIdentityPath},
                                                             Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        QTRY_COMPARE(camera->appList().size(), 1);
        QTRY_VERIFY(PendingLoads::shared().settled());
        // The total covers both rounds: one query for the first load and one for the change,
        // however many services read the result.
        QCOMPARE(queries.load(), 2);
        // The camera service built its rows once; the other consent services, whose records stayed
        // the same, did not build again.
        for (const auto& [service, spy] : builds)
            QVERIFY2(spy->count() == (service == camera ? 1 : 0), qPrintable(service->id()));
    }
};

QTEST_MAIN(TestSentivaModel)
#include "tst_SentivaModel.moc"
