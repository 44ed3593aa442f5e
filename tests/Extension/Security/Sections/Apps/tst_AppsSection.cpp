// The apps section as shown: the source picker and its notes, the last blocked item with its
// button, the profiles note, the 300-second re-read, and a change chosen on screen through the
// "Anywhere" warning.

#include "LogCapture.h"
#include "PoolGate.h"
#include "QmlTestView.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/ActionLog.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/AssessmentService.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDiagnosticMessages.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Security/Bridge/AnywhereWarningSheetPresenter.h"
#include "Security/Sections/Apps/AppsSectionModel.h"
#include "Support/ClockTimer.h"
#include "Support/Localization.h"
#include "Support/PendingLoads.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <memory>

using namespace TestAppSources;
using namespace std::chrono_literals;

namespace {

// The section of a machine on screen, with an administrator who can authorize in its window.
struct SectionFixture {
    explicit SectionFixture(const std::function<void(TestMachine&)>& prepare = {})
    {
        addAdministrator(machine);
        if (prepare)
            prepare(machine);
        timer.setInterval(300 * 1000);
        timer.setRepeat(true);
        view.load(u"Extension/Security/Sections/Apps/AppsSection.qml"_qs,
                  {{u"lastDeniedAppTimer"_qs, QVariant::fromValue<QObject*>(&timer)}});
        host = std::make_unique<AuthenticationWindowHost>(view.window());
        host->registerHost();
    }
    ~SectionFixture() { QThreadPool::globalInstance()->waitForDone(); }

    AppsSectionModel* section() const { return view.root()->property("section").value<AppsSectionModel*>(); }
    Tarvik* tarvik() const { return section()->tarvik(); }
    QQuickItem* item(const QString& name) const { return view.find(name); }
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const QString& name) const { return shown(name) ? item(name)->property("text").toString() : QString(); }
    QString pickerText() const { return item(u"AllowedAppSourcesPicker"_qs)->property("displayText").toString(); }
    // Chooses the picker's option at the index as the user does.
    void choose(int index) const
    {
        QVERIFY(QMetaObject::invokeMethod(item(u"AllowedAppSourcesPicker"_qs), "activated", Q_ARG(int, index)));
    }

    TestMachine machine;
    ClockTimer timer;
    QmlTestView view;
    std::unique_ptr<AuthenticationWindowHost> host;
};

} // namespace

class TestAppsSection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }
    void init() { AnywhereWarningSheetPresenter::shared().resetForTesting(); }

    void picker_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("anywhere");
        QTest::addColumn<QString>("forced");  // a forced key of com.orvane.systempolicy.control
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        const QStringList two{u"Bazari"_qs, u"Bazari & Known Developers"_qs};
        const QStringList three = two + QStringList{u"Anywhere"_qs};
        QTest::newRow("identified developers") << u"3"_qs << true << QString() << three << u"Bazari & Known Developers"_qs;
        QTest::newRow("Bazari") << u"1"_qs << false << QString() << two << u"Bazari"_qs;
        QTest::newRow("anywhere") << u"0"_qs << true << QString() << three << u"Anywhere"_qs;
        // A source that matches no option selects nothing.
        QTest::newRow("anywhere, not offered") << u"0"_qs << false << QString() << two << QString();
        QTest::newRow("vetted apps") << u"vetted"_qs << true << QString() << three << QString();
        QTest::newRow("forced") << u"3"_qs << true << u"AllowIdentifiedDevelopers"_qs << three
                                << u"Bazari & Known Developers"_qs;
    }
    void picker()
    {
        QFETCH(QString, level);
        QFETCH(bool, anywhere);
        QFETCH(QString, forced);
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        SectionFixture f([&](TestMachine& machine) {
            QCOMPARE(machine.dovractl({u"assessment"_qs, u"level"_qs, level == u"vetted"_qs ? u"3"_qs : level}), 0);
            if (level == u"vetted"_qs) {  // the first of the two questions fails
                machine.platform().assessment().failNextCall(Platform::AssessmentService::kVetted);
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^The assessment's ui-get-vetted failed"_qs));
            }
            QCOMPARE(machine.dovractl({u"policy"_qs, u"anywhere"_qs, anywhere ? u"allow"_qs : u"forbid"_qs}), 0);
            if (!forced.isEmpty())
                QVERIFY(machine.platform().defaults().force(u"com.orvane.systempolicy.control"_qs, forced, false));
        });
        QTRY_VERIFY(f.tarvik()->loaded());
        QStringList keys;
        for (const QVariant& option : f.section()->sourceOptions())
            keys.append(option.toMap().value(u"key"_qs).toString());
        QCOMPARE(keys, options);
        QCOMPARE(f.pickerText(), text);
        QCOMPARE(f.item(u"AllowedAppSourcesPicker"_qs)->isEnabled(), forced.isEmpty());
        QCOMPARE(f.shown(u"AllowedAppSourcesProfileNote"_qs), !forced.isEmpty());
        if (!forced.isEmpty()) {
            // The pane's notice: the warning symbol, then the catalogue's words, with no emoji
            // and no space of their own before them.
            QQuickItem* note = f.item(u"AllowedAppSourcesProfileNote"_qs);
            const auto* mark = note->findChild<QQuickItem*>(u"noticeMark"_qs);
            const auto* words = note->findChild<QQuickItem*>(u"managedNoticeText"_qs);
            QVERIFY(mark && words);
            QVERIFY(mark->isVisible() && mark->width() > 0);
            QCOMPARE(words->property("text").toString(), u"This setting has been configured by a profile."_qs);
        }
    }

    void blockedItem_data()
    {
        QTest::addColumn<bool>("script");
        QTest::addColumn<bool>("directApproval");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("prominent");
        QTest::newRow("app") << false << false << u"“Tool” was blocked to protect your Dovra."_qs
                             << u"Orvane could not verify “Tool” is free of malware that may harm your Dovra or compromise your privacy."_qs
                             << u"Open Anyway"_qs << false;
        QTest::newRow("app needing approval") << false << true << u"“Tool” was blocked to protect your Dovra."_qs
                                              << u"Orvane could not verify “Tool” is free of malware that may harm your Dovra or compromise your privacy."_qs
                                              << u"Allow Anyway"_qs << false;
        QTest::newRow("script") << true << false << u"“Tool” was blocked from executing a script."_qs
                                << u"A script executed by “Tool” matched a known malware signature. Allowing this script to run will harm your Dovra or compromise your privacy."_qs
                                << u"Allow Anyway"_qs << true;
    }
    void blockedItem()
    {
        QFETCH(bool, script);
        QFETCH(bool, directApproval);
        QFETCH(QString, text);
        QFETCH(QString, explanation);
        QFETCH(QString, button);
        QFETCH(bool, prominent);
        SectionFixture f([&](TestMachine& machine) {
            QCOMPARE(machine.dovractl({u"profile"_qs, u"install"_qs, u"rule"_qs}), 0);
        });
        QTRY_VERIFY(f.tarvik()->loaded());
        QVERIFY(!f.shown(u"LastDeniedAppSection"_qs));
        QVERIFY(!f.shown(u"LastDeniedAppExplanation"_qs));

        auto rejected = rejection(f.machine, makeItem(f.machine, u"Tool.app"_qs));
        rejected.script = script;
        rejected.directApproval = directApproval;
        reject(f.machine, rejected);
        QTRY_VERIFY(f.shown(u"LastDeniedAppSection"_qs));
        QCOMPARE(f.text(u"LastDeniedAppText"_qs), text);
        QCOMPARE(f.text(u"LastDeniedAppExplanation"_qs), explanation);
        QCOMPARE(f.text(u"LastDeniedAppAllowButton"_qs), button);
        QCOMPARE(f.section()->allowButtonProminent(), prominent);

        // The system extensions sit between the blocked item and the profiles note.
        QTRY_VERIFY(f.shown(u"TolmeroProfilesSection"_qs));
        // (With nothing pending the extensions take no room, so the column's order tells, not the positions.)
        const QList<QQuickItem*> order = f.view.root()->childItems();
        const auto place = [&](const QString& name) { return order.indexOf(f.item(name)); };
        // (The explanation is the blocked item's footnote, in its section.)
        QVERIFY(place(u"LastDeniedAppSection"_qs) >= 0);
        QVERIFY(place(u"LastDeniedAppSection"_qs) < place(u"SystemExtensionsSection"_qs));
        QVERIFY(place(u"SystemExtensionsSection"_qs) < place(u"TolmeroProfilesSection"_qs));
    }

    // The button lets the item run, then the section reads the item again.
    void allowButton()
    {
        SectionFixture f;
        f.machine.platform().featureFlags().setEnabled(u"SystemPolicy"_qs, u"NewTarvikOverrides"_qs, true);
        const QString tool = makeItem(f.machine, u"Tool.app"_qs);
        reject(f.machine, rejection(f.machine, tool));
        QTRY_VERIFY(f.shown(u"LastDeniedAppAllowButton"_qs));
        DebugLines debug(lcSharedLog().categoryName());
        LogCapture log;
        QmlTestView::click(f.item(u"LastDeniedAppAllowButton"_qs));
        QTRY_COMPARE(Platform::actions().recorded().size(), 1);
        QVERIFY(Platform::actions().recorded().first().startsWith(u"open "_qs));
        QCOMPARE(f.machine.platform().prompts().promptsBegun(), 0);
        QTRY_VERIFY(log.contains(u"Fetching last denied app"_qs, QtDebugMsg));
    }

    void profilesNote()
    {
        SectionFixture f;
        QTRY_VERIFY(f.tarvik()->loaded());
        QVERIFY(!f.shown(u"TolmeroProfilesSection"_qs));
        QCOMPARE(f.machine.dovractl({u"profile"_qs, u"install"_qs, u"rule"_qs}), 0);
        QTRY_VERIFY(f.shown(u"ShowProfilesButton"_qs));
        QCOMPARE(f.text(u"TolmeroProfilesNote"_qs), u"A profile has been installed that allows additional applications."_qs);
        QmlTestView::click(f.item(u"ShowProfilesButton"_qs));
        QCOMPARE(Platform::actions().recorded(),
                 QStringList{u"open url x-orvane.zemvar:com.orvane.Profiles-Settings.extension"_qs});
        // A link the system does not open: a beep.
        f.machine.platform().workspace().failNextOpenUrl();
        QmlTestView::click(f.item(u"ShowProfilesButton"_qs));
        QCOMPARE(Platform::actions().recorded().last(), u"beep"_qs);
    }

    // The item is read on appearance and every 300 seconds: it goes once it is too old, and a
    // rejection nobody announced shows at the next tick.
    void everyFiveMinutes()
    {
        SectionFixture f([](TestMachine& machine) {
            reject(machine, rejection(machine, makeItem(machine, u"Old.app"_qs), 4000));
        });
        QTRY_COMPARE(f.text(u"LastDeniedAppText"_qs), u"“Old” was blocked to protect your Dovra."_qs);
        f.machine.advance(299s);
        QTest::qWait(100);
        QVERIFY(f.shown(u"LastDeniedAppSection"_qs));
        f.machine.advance(1s);
        QTRY_VERIFY(!f.shown(u"LastDeniedAppSection"_qs));

        auto& assessment = f.machine.platform().assessment();
        QVariantMap record = [&] {
            reject(f.machine, rejection(f.machine, makeItem(f.machine, u"New.app"_qs)));
            return *assessment.lastRejectionRecord();
        }();
        QTRY_VERIFY(f.shown(u"LastDeniedAppSection"_qs));
        QString error;
        QVERIFY(assessment.clearRejection(&error));
        QTRY_VERIFY(!f.shown(u"LastDeniedAppSection"_qs));
        QVERIFY(assessment.storeRejectionRecord(record, &error));  // announced to nobody
        QTest::qWait(100);
        QVERIFY(!f.shown(u"LastDeniedAppSection"_qs));
        f.machine.advance(300s);
        QTRY_COMPARE(f.text(u"LastDeniedAppText"_qs), u"“New” was blocked to protect your Dovra."_qs);
    }

    // The pane has not loaded while a read the section shows runs: the picker's source, the
    // profile rules, the last blocked item (when the section is made and at each re-read).
    void readsHoldPendingLoads()
    {
        const auto loading = [](const QString& what) {
            return PendingLoads::shared().pending().filter(QRegularExpression(u"^"_qs + what + u"( \\(\\d+\\))?$"_qs)).size() == 1;
        };
        SectionFixture f([](TestMachine& machine) { reject(machine, rejection(machine, makeItem(machine, u"Old.app"_qs))); });
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(f.text(u"LastDeniedAppText"_qs), u"“Old” was blocked to protect your Dovra."_qs);

        // The tick of the re-read: held until it lands. (The shared pool is held so that the
        // read is still in flight; nothing draws meanwhile.)
        {
            PoolGate gate;
            f.machine.advance(300s);
            QVERIFY2(loading(u"last blocked app"_qs), qPrintable(PendingLoads::shared().pending().join(u", "_qs)));
        }
        QTRY_VERIFY(PendingLoads::shared().settled());

        // A section as it is made: its source and its last blocked item are loading.
        std::unique_ptr<AppsSectionModel> section;
        {
            PoolGate gate;
            section = std::make_unique<AppsSectionModel>();
            section->refreshLastDeniedApp();
            QVERIFY(loading(u"allowed app sources"_qs));
            QVERIFY(loading(u"last blocked app"_qs));
        }
        QTRY_VERIFY(PendingLoads::shared().settled());
        QVERIFY(section->tarvik()->loaded());
    }

    // Chosen on screen: a password for Bazari; the warning for anywhere, answered on screen.
    void choosingOnScreen()
    {
        SectionFixture f;
        QTRY_VERIFY(f.item(u"AllowedAppSourcesPicker"_qs)->isEnabled());
        auto& prompts = f.machine.platform().prompts();
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.choose(0);
        QCOMPARE(f.pickerText(), u"Bazari"_qs);
        QTRY_COMPARE(Platform::administration().appInstallationRestrictionLevel(), 1);

        // Cancelled on the sheet: the picker shows the stored source again, nothing is written.
        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.choose(2);
        QCOMPARE(f.pickerText(), u"Anywhere"_qs);
        QTRY_VERIFY(f.shown(u"AnywhereWarningCancelButton"_qs));
        QCOMPARE(f.text(u"AnywhereWarningTitle"_qs), u"Allow from Anywhere Makes This Dovra Less Secure"_qs);
        // "Cancel", then the button it declines, on the right, once the sheet is laid out.
        QTRY_VERIFY(f.item(u"AnywhereWarningCancelButton"_qs)->mapToScene({0, 0}).x()
                < f.item(u"AnywhereWarningAllowButton"_qs)->mapToScene({0, 0}).x());
        QmlTestView::click(f.item(u"AnywhereWarningCancelButton"_qs));
        QTRY_COMPARE(f.pickerText(), u"Bazari"_qs);
        QCOMPARE(Platform::administration().appInstallationRestrictionLevel(), 1);

        prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
        f.choose(2);
        QTRY_VERIFY(f.shown(u"AnywhereWarningAllowButton"_qs));
        QmlTestView::click(f.item(u"AnywhereWarningAllowButton"_qs));
        QTRY_COMPARE(Platform::administration().appInstallationRestrictionLevel(), 0);
        QTRY_VERIFY(!f.shown(u"AnywhereWarningAllowButton"_qs));
        QCOMPARE(f.pickerText(), u"Anywhere"_qs);
        QCOMPARE(prompts.promptsBegun(), 3);
        QTRY_COMPARE(f.machine.platform().diagnosticMessages().messages().size(), 2);
        const auto messages = f.machine.platform().diagnosticMessages().messages();
        QCOMPARE(messages.at(0).pairs.last().second, u"choseCancel"_qs);
        QCOMPARE(messages.at(1).pairs.last().second, u"choseAnywhere"_qs);
    }
};

QTEST_MAIN(TestAppsSection)
#include "tst_AppsSection.moc"
