// The advertising service and its page offscreen: the value read at creation, the switch's write
// (only of another value; one not stored goes back), a change announced by another process shown
// without a write, the second section as the settings offer the switch, the about button's title
// and sheet, and the ad-transparency sheet's controller.

#include "LogCapture.h"
#include "PoolGate.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Privacy/OtherSettings/PrivacyAdvertisingService.h"
#include "Support/PendingLoads.h"

#include "Platform/AdTracking.h"
#include "Platform/Platform.h"
#include "Platform/ActionLog.h"
#include "Platform/Simulated/SimulatedAdTracking.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedPrivacyDisclosure.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using Simulated::SimulatedAdTracking;

namespace {

bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

} // namespace

class TestPrivacyAdvertisingService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    std::unique_ptr<PrivacyAdvertisingService> service;
    std::unique_ptr<QmlTestView> view;

    SimulatedAdTracking& tracking() { return machine->platform().adTracking(); }
    void setFromOutside(const QStringList& args)
    {
        QCOMPARE(machine->dovractl(QStringList{u"ads"_qs} + args), 0);
        machine->platform().distributedCenter().pollJournal();
    }
    bool make()
    {
        service = std::make_unique<PrivacyAdvertisingService>();
        return QTest::qWaitFor([] { return PendingLoads::shared().settled(); }, 10000);
    }
    bool open()
    {
        view = std::make_unique<QmlTestView>();
        return view->load(u"Extension/Privacy/OtherSettings/PrivacyAdvertisingServiceView.qml"_qs,
                          {{u"model"_qs, QVariant::fromValue<QObject*>(service.get())}});
    }
    QQuickItem* toggle() const { return view->find(u"Personalized_Ads_Toggle"_qs); }

private slots:
    void init() { machine = std::make_unique<TestMachine>(); }
    void cleanup()
    {
        view.reset();
        service.reset();
        machine.reset();
    }

    // The value read at creation; the switch writes another value, never the one it has.
    void switchWritesChanges()
    {
        QString error, unannounced;
        QVERIFY(tracking().setPersonalizedAds(true, &error, &unannounced));
        QVERIFY(make());
        QVERIFY(service->personalizedAds());
        const int writes = tracking().writeCount();
        service->setPersonalizedAds(true);
        QTest::qWait(50);
        QCOMPARE(tracking().writeCount(), writes);
        service->setPersonalizedAds(false);
        QTRY_COMPARE(tracking().writeCount(), writes + 1);
        QVERIFY(!Platform::adTracking().personalizedAds());
        QVERIFY(!service->personalizedAds());
    }

    // A write that is not stored puts the switch back, said in the log.
    void failedWriteGoesBack()
    {
        QVERIFY(make());
        LogCapture log;
        tracking().failNextWrite();
        {
            const PoolGate gate;  // holds the write, however fast the settings refuse it
            service->setPersonalizedAds(true);
            QVERIFY(service->personalizedAds());
        }
        QTRY_VERIFY(!service->personalizedAds());
        QVERIFY(log.contains(u"personalizedAds: the ad-tracking settings did not store the change"_qs, QtWarningMsg));
        QVERIFY(!Platform::adTracking().personalizedAds());
    }

    // Another process's change moves the switch and the section without a write.
    void outsideChangeIsShownWithoutAWrite()
    {
        QVERIFY(make());
        QVERIFY(open());
        QVERIFY(!toggle()->property("checked").toBool());
        const int writes = tracking().writeCount();
        setFromOutside({u"personalized"_qs, u"on"_qs});
        QTRY_VERIFY(toggle()->property("checked").toBool());
        setFromOutside({u"switch"_qs, u"disabled"_qs});
        QTRY_VERIFY(!toggle()->isEnabled());
        QTest::qWait(50);
        QCOMPARE(tracking().writeCount(), writes);  // dovractl's own process wrote, not this one
        QVERIFY(Platform::adTracking().personalizedAds());
    }

    void secondSection_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("switchShown");
        QTest::addColumn<bool>("switchEnabled");
        QTest::newRow("shown") << u"shown"_qs << true << true;
        QTest::newRow("disabled") << u"disabled"_qs << true << false;
        QTest::newRow("hidden") << u"hidden"_qs << false << false;
    }
    // The switch (usable or not, with its value), or the label and its footnote.
    void secondSection()
    {
        QFETCH(QString, state);
        QFETCH(bool, switchShown);
        QFETCH(bool, switchEnabled);
        QString error, unannounced;
        QVERIFY(tracking().setPersonalizedAds(true, &error, &unannounced));
        QVERIFY(tracking().setSwitchState(*SimulatedAdTracking::switchStateOfWord(state), &error, &unannounced));
        QVERIFY(make());
        QVERIFY(open());
        QCOMPARE(shown(toggle()), switchShown);
        QCOMPARE(shown(view->find(u"PersonalizedAdsLabel"_qs)), !switchShown);
        if (switchShown) {
            QCOMPARE(toggle()->isEnabled(), switchEnabled);
            QVERIFY(toggle()->property("checked").toBool());
        }
    }

    // The disclosure's own title, or the literal one; the press shows the advertising disclosure.
    void aboutButton()
    {
        QVERIFY(make());
        QCOMPARE(service->aboutButtonTitle(), u"About Dovra Advertising & Privacy…"_qs);
        machine->platform().privacyDisclosure().withdraw(PrivacyAdvertisingService::kAdvertisingDisclosure);
        service.reset();
        QVERIFY(make());
        QCOMPARE(service->aboutButtonTitle(), u"About Orvane Advertising & Privacy..."_qs);
        QVERIFY(open());
        QmlTestView::click(view->find(u"AdvertisingAboutButton"_qs));
        QTRY_VERIFY(Platform::actions().recorded().contains(u"present privacy disclosure com.orvane.onboarding.advertising"_qs));
    }

    // The controller is made at the first press and kept while its sheet is up; once the sheet
    // ends, the next press makes a new one. A controller without a sheet window is kept and used
    // again.
    void adInformationSheet()
    {
        QVERIFY(make());
        QVERIFY(open());
        QQuickItem* button = view->find(u"AdvertisingViewAdInformationButton"_qs);
        tracking().setSheetAvailable(false);
        QmlTestView::click(button);
        QmlTestView::click(button);
        QCOMPARE(tracking().controllersMade(), 1);

        tracking().setSheetAvailable(true);
        view = nullptr;  // a new page holds no controller
        QVERIFY(open());
        button = view->find(u"AdvertisingViewAdInformationButton"_qs);
        QmlTestView::click(button);
        QCOMPARE(tracking().controllersMade(), 2);
        QWindow* sheet = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == u"AdTransparencySheet"_qs && window->isVisible())
                sheet = window;
        QVERIFY(sheet);
        QCOMPARE(sheet->transientParent(), view->window());
        QCOMPARE(sheet->modality(), Qt::WindowModal);
        sheet->close();
        QTest::qWait(50);
        QmlTestView::click(button);
        QCOMPARE(tracking().controllersMade(), 3);
    }
};

QTEST_MAIN(TestPrivacyAdvertisingService)
#include "tst_PrivacyAdvertisingService.moc"
