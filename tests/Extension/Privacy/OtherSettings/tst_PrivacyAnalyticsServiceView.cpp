// The analytics page offscreen: its rows with and without the cloud-account switch, what a
// profile disables and notes, switches that show only what the service stored, the write-error
// alert, the about button, and the diagnostics-session section with its restart alert.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Privacy/OtherSettings/PrivacyAnalyticsService.h"
#include "Platform/AccessibilityAudioDonation.h"
#include "Platform/ActionLog.h"
#include "Platform/DiagnosticsSubmission.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDiagnosticsSessionService.h"
#include "Platform/Simulated/SimulatedDiagnosticsSubmission.h"

#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include <memory>

using Accounts = Simulated::SimulatedCloudAccounts;

namespace {

const QString kNimbraKey = u"com.orvane.yendo.config.privacy.nimbra.data"_qs;

bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

bool checked(QQuickItem* item)
{
    return item && item->property("checked").toBool();
}

} // namespace

class TestPrivacyAnalyticsServiceView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    std::unique_ptr<PrivacyAnalyticsService> service;
    std::unique_ptr<QmlTestView> view;

    Simulated::SimulatedPlatform& platform() { return machine->platform(); }
    void addQualifyingAccount()
    {
        Accounts::NewAccount account;
        account.name = u"morgan@example.org"_qs;
        account.alternateDirectoryID = u"ALT-1"_qs;
        account.primary = true;
        QVERIFY(!platform().cloudAccounts().addAccount(account));
        QVERIFY(!platform().cloudAccounts().setConfigurationValue(account.name, kNimbraKey, u"1"_qs));
    }
    // Builds the page as the navigation stack does; true once it has loaded.
    bool open()
    {
        service = std::make_unique<PrivacyAnalyticsService>();
        const ServiceContentView page = service->contentView();
        view = std::make_unique<QmlTestView>();
        QQuickItem* root = view->load(page.source.toString().section(u"Sentiva/"_qs, 1),
                                      {{u"model"_qs, QVariant::fromValue<QObject*>(service.get())}});
        return root && QTest::qWaitFor([root] { return root->property("loaded").toBool(); }, 10000);
    }
    QList<QQuickItem*> visibleRows() const
    {
        QList<QQuickItem*> rows;
        for (QQuickItem* row : view->find(u"AnalyticsSectionRows"_qs)->childItems()) {
            if (row->isVisible())
                rows.append(row);
        }
        return rows;
    }

private slots:
    void init() { machine = std::make_unique<TestMachine>(); }
    void cleanup()
    {
        view.reset();
        service.reset();
        machine.reset();
    }

    // Eleven rows without the cloud-account switch, thirteen with it; the switches show the
    // machine's values.
    void rows_data()
    {
        QTest::addColumn<bool>("account");
        QTest::newRow("no cloud account") << false;
        QTest::newRow("qualifying cloud account") << true;
    }
    void rows()
    {
        QFETCH(bool, account);
        if (account)
            addQualifyingAccount();
        QVERIFY(platform().diagnosticsSubmission().store(Simulated::SimulatedDiagnosticsSubmission::kAutoSubmitKey, true));
        QVERIFY(open());
        const QList<QQuickItem*> rows = visibleRows();
        QCOMPARE(rows.size(), account ? 13 : 11);
        QCOMPARE(shown(view->find(u"Nimbra_Analytics_Toggle"_qs)), account);
        // The divider, then the about row, come last.
        QVERIFY(rows.last()->findChild<QQuickItem*>(u"AnalyticsAboutButton"_qs));
        QQuickItem* lastSwitch = view->find(account ? u"Nimbra_Analytics_Toggle"_qs : u"Hexlume_Optin_Toggle"_qs);
        QCOMPARE(rows.at(rows.size() - 3), lastSwitch->parentItem());
        QVERIFY(checked(view->find(u"Share_Analytics_Toggle"_qs)));
        QVERIFY(!checked(view->find(u"Hexlume_Optin_Toggle"_qs)));
        QCOMPARE(checked(view->find(u"Nimbra_Analytics_Toggle"_qs)), account);
        // Nothing is shown of the diagnostics session without one.
        QVERIFY(!shown(view->find(u"DiagnosticsSessionSection"_qs)));
    }

    // With the diagnostics setting forced, the diagnostics and cloud-account switches are
    // unusable and the three diagnostics switches show the note; the app-developer switch stays
    // usable while diagnostics are on. The assistive-voice switch never takes part.
    void profileNotes()
    {
        addQualifyingAccount();
        QVERIFY(platform().defaults().force(u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, true));
        QVERIFY(open());
        const auto usable = [&](const QString& name) { return view->find(name)->isEnabled(); };
        const auto noted = [&](const QString& name) { return shown(view->find(name + u"_ProfileNote"_qs)); };
        QVERIFY(!usable(u"Share_Analytics_Toggle"_qs) && noted(u"Share_Analytics_Toggle"_qs));
        QVERIFY(!usable(u"Nimbra_Analytics_Toggle"_qs) && noted(u"Nimbra_Analytics_Toggle"_qs));
        QVERIFY(usable(u"Hexlume_Optin_Toggle"_qs) && noted(u"Hexlume_Optin_Toggle"_qs));
        QVERIFY(usable(u"Improve_Assistive_Voices_Features_Toggle"_qs));
        QVERIFY(!noted(u"Improve_Assistive_Voices_Features_Toggle"_qs));
        QVERIFY(!usable(u"Improve_Velna_Dictation_Toggle"_qs) && noted(u"Improve_Velna_Dictation_Toggle"_qs));
    }

    // A profile that forces diagnostics off is shown as forcing them off: the word a profile tool
    // gives is stored as the key's kind. A forced value of another kind (a text) is no Boolean:
    // the switch shows the default, still locked, and the page's process says so in its log.
    void diagnosticsForcedOff_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::newRow("forced with dovractl") << false;
        QTest::newRow("a text in the forced domain") << true;
    }
    void diagnosticsForcedOff()
    {
        QFETCH(bool, asText);
        QVERIFY(platform().diagnosticsSubmission().store(Simulated::SimulatedDiagnosticsSubmission::kAutoSubmitKey, true));
        if (asText)
            QVERIFY(platform().defaults().force(u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, u"off"_qs));
        else
            QCOMPARE(machine->dovractl({u"pref"_qs, u"force"_qs, u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, u"off"_qs}), 0);
        LogCapture log;
        QVERIFY(open());
        QQuickItem* diagnostics = view->find(u"Share_Analytics_Toggle"_qs);
        QVERIFY(!checked(diagnostics));
        QVERIFY(!diagnostics->isEnabled());
        const QStringList lines = log.messages();
        const bool said = std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.contains(u"com.orvane.SubmitDiagInfo.plist: AutoSubmit is not a Boolean"_qs);
        });
        QCOMPARE(said, asText);
    }

    // Unmanaged, the voice switch is usable once read and never shows the note.
    void voiceSwitchWithoutProfile()
    {
        QVERIFY(open());
        QVERIFY(view->find(u"Improve_Velna_Dictation_Toggle"_qs)->isEnabled());
        QVERIFY(!shown(view->find(u"Improve_Velna_Dictation_Toggle_ProfileNote"_qs)));
    }

    // A switch whose change the service did not store goes back; one it took stays.
    void switchesShowTheStoredValue()
    {
        QVERIFY(platform().diagnosticsSubmission().store(Simulated::SimulatedDiagnosticsSubmission::kAutoSubmitKey, true));
        QVERIFY(open());
        // No view here can ask for the administrator's password: the change is refused.
        QQuickItem* diagnostics = view->find(u"Share_Analytics_Toggle"_qs);
        QmlTestView::click(diagnostics);
        QVERIFY(checked(diagnostics));
        QTest::qWait(50);
        QVERIFY(checked(diagnostics));
        QVERIFY(Platform::diagnosticsSubmission().autoSubmitEnabled());

        QQuickItem* assistive = view->find(u"Improve_Assistive_Voices_Features_Toggle"_qs);
        QmlTestView::click(assistive);
        QVERIFY(checked(assistive));
        QTRY_VERIFY(Platform::audioDonation().isEnabled());
        QCOMPARE(machine->dovractl({u"analytics"_qs, u"assistive-voice"_qs, u"off"_qs}), 0);
        QTRY_VERIFY(!checked(assistive));
    }

    // A refused write of the cloud-account setting: the alert with the error's text; its "OK"
    // closes it; the switch is back on the stored value.
    void cloudWriteAlert()
    {
        addQualifyingAccount();
        QVERIFY(open());
        QQuickItem* cloud = view->find(u"Nimbra_Analytics_Toggle"_qs);
        QVERIFY(checked(cloud));
        platform().cloudAccounts().failNextConfigurationWrite(
            {{u"AccountAuthentication"_qs, -3, u"<b>Refused</b> & more"_qs}, std::nullopt});
        QmlTestView::click(cloud);
        auto* alert = view->root()->findChild<QObject*>(u"NimbraAnalyticsErrorAlert"_qs);
        QVERIFY(alert);
        QTRY_VERIFY(alert->property("opened").toBool());
        QCOMPARE(view->find(u"NimbraAnalyticsErrorAlertTitle"_qs)->property("text").toString(), u"<b>Refused</b> & more"_qs);
        QVERIFY(checked(cloud));
        QmlTestView::click(view->find(u"NimbraAnalyticsErrorAlertOK"_qs));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QVERIFY(!service->isPresentingNimbraAnalyticsErrorAlert());
    }

    // The about button shows the disclosure link's title and presents the disclosures.
    void aboutButton()
    {
        QVERIFY(open());
        QQuickItem* about = view->find(u"AnalyticsAboutButton"_qs);
        QCOMPARE(about->property("text").toString(), u"About Dovra Analytics & Privacy…"_qs);
        QmlTestView::click(about);
        QTRY_COMPARE(Platform::actions().recorded().size(), 1);
        QVERIFY(Platform::actions().recorded().first().startsWith(u"present privacy disclosure "_qs));
    }

    // Diagnostics mode: the section with its button; the button asks before restarting;
    // "CANCEL" does nothing, "RESTART" asks for the restart.
    void diagnosticsModeRestart()
    {
        QVERIFY(!platform().diagnosticsSession().setState(5, 0));
        QVERIFY(open());
        QVERIFY(shown(view->find(u"DiagnosticsSessionSection"_qs)));
        QQuickItem* button = view->find(u"DiagnosticsSessionButton"_qs);
        QCOMPARE(button->property("text").toString(), qtTrId("DIAGNOSTICS_MODE_BUTTON"));
        QCOMPARE(view->find(u"DiagnosticsSessionFootnote"_qs)->property("text").toString(),
                 qtTrId("DIAGNOSTICS_MODE_FOOTNOTE"));
        auto* alert = view->root()->findChild<QObject*>(u"DiagnosticsModeRestartAlert"_qs);
        QVERIFY(alert);
        for (const QString& answer : {u"DiagnosticsModeRestartCancel"_qs, u"DiagnosticsModeRestart"_qs}) {
            QmlTestView::click(button);
            QTRY_VERIFY(alert->property("opened").toBool());
            QmlTestView::click(view->find(answer));
            QTRY_VERIFY(!alert->property("visible").toBool());
        }
        QCOMPARE(Platform::actions().recorded(), QStringList{u"restart into diagnostics mode"_qs});
    }
};

QTEST_MAIN(TestPrivacyAnalyticsServiceView)
#include "tst_PrivacyAnalyticsServiceView.moc"
