// The System Services sheet offscreen: it follows the model, its switches lock while location
// services are off, the significant-locations details stay usable, prompts come over the sheet
// while it is open, Done and Return close it, and a missing interface file shows the alert.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Location/LocationFixedPaths.h"
#include "Privacy/Location/PrivacyLocationService.h"
#include "Privacy/Location/PrivacyLocationSystemService.h"

#include "Platform/Defaults.h"
#include "Platform/LocationService.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QDir>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using Relative = LocationFixedPaths::Relative;

namespace {

const QByteArray kAdminPassword = "correct horse";

const QByteArray kSheetHolder = R"(
import QtQuick
import Sentiva
Item {
    required property QtObject service
    PrivacyLocationSystemServiceView { service: parent.service }
}
)";

// A machine with the system components, the significant-locations settings and an
// administrator; the model, and the sheet loaded over it.
struct Fixture {
    TestMachine machine;
    QString library;
    std::unique_ptr<PrivacyLocationSystemService> model;
    QmlTestView view;  // the sheet goes before its model

    Fixture()
    {
        QString error;
        machine.platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error);
        library = machine.platform().machine().systemLibraryDir();
        for (const Relative::Row& row : Relative::systemServiceRows())
            for (const QString& path : row.paths)
                bundle(path);
        bundle(Relative::significantLocationsSettingsBundle);
        QFile form(LocationFixedPaths::interfaceFilePath(at(Relative::significantLocationsSettingsBundle), u"Main"_qs));
        form.open(QIODevice::WriteOnly);
        form.write("<ui version=\"4.0\"><widget class=\"QDialog\" name=\"Form\"/></ui>");
        form.close();
        model = std::make_unique<PrivacyLocationSystemService>();
        if (!QTest::qWaitFor([&] { return model->didLoad(); }))
            qWarning("the rows were not looked up");
    }
    QString at(const QString& relative) const { return library + u'/' + relative; }
    void bundle(const QString& relative)
    {
        QDir().mkpath(Platform::Bundle::materialsPath(at(relative)));
        Platform::PropertyList::writeFile(Platform::Bundle::infoPath(at(relative)), QVariantMap());
    }
    bool load() { return view.loadInline(kSheetHolder, {{u"service"_qs, QVariant::fromValue<QObject*>(model.get())}}); }
    bool shown(const QString& name) const
    {
        QQuickItem* item = view.find(name);
        return item && item->isVisible();
    }
    bool sheetOpen() const { return view.find(u"SystemServicesList"_qs) && view.find(u"SystemServicesList"_qs)->isVisible(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }
};

// Sends a probe action through the dispatch and answers where it ran.
QWindow* probe(Simulated::SimulatedPrompts& prompts)
{
    auto window = std::make_shared<QPointer<QWindow>>();
    auto ran = std::make_shared<bool>(false);
    prompts.answerNextPrompt(u"admin"_qs, kAdminPassword);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [window, ran](std::shared_ptr<Platform::Authorization>, std::optional<Platform::Error>, QWindow* on) {
            *window = on;
            *ran = true;
        });
    if (!QTest::qWaitFor([&] { return *ran; }, 30000))
        return nullptr;
    return *window;
}

} // namespace

class TestPrivacyLocationSystemServiceView : public QObject {
    Q_OBJECT

private slots:
    // The sheet opens with the model's flag, shows a row per system service and the menu-bar
    // switch; Done and Return close it.
    void followsTheModel()
    {
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(!f.sheetOpen());
        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        QVERIFY(f.shown(u"System_Services_LocMenu_Toggle"_qs));
        QTRY_VERIFY(f.shown(u"Setting time zone_Toggle"_qs));
        QVERIFY(f.shown(u"Networking and wireless_Toggle"_qs));
        QCOMPARE(f.view.findAll(u"detailsButton"_qs).size(), 1);
        // The switches of the rows stand in line, but the one whose row ends with the details
        // button, which comes after the row's switch.
        const qreal detailsLeft = f.view.find(u"detailsButton"_qs)->mapToScene({0, 0}).x();
        QList<qreal> rights;
        for (const QString& row : {u"Setting time zone"_qs, u"Significant locations & routes"_qs,
                                   u"Networking and wireless"_qs, u"Domvik"_qs}) {
            QQuickItem* toggle = f.view.find(row + u"_Toggle"_qs);
            rights.append(toggle->mapToScene({toggle->width(), 0}).x());
        }
        const qreal end = *std::max_element(rights.cbegin(), rights.cend());
        QCOMPARE(rights.count(end), rights.size() - 1);
        QVERIFY(*std::min_element(rights.cbegin(), rights.cend()) <= detailsLeft);

        QmlTestView::click(f.view.find(u"SystemServicesDone"_qs));
        QVERIFY(!f.model->showSystemServices());
        QTRY_VERIFY(!f.sheetOpen());

        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QVERIFY(!f.model->showSystemServices());
        QTRY_VERIFY(!f.sheetOpen());
    }

    void locksWhileLocationIsOff_data()
    {
        QTest::addColumn<bool>("locationOff");
        QTest::newRow("location on") << false;
        QTest::newRow("location off") << true;
    }

    // With location services off every switch and the details button lock; with them on, the
    // significant-locations details stay usable while its switch is off.
    void locksWhileLocationIsOff()
    {
        QFETCH(bool, locationOff);
        Fixture f;
        QVERIFY(f.load());
        f.model->setDisabled(locationOff);
        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        QTRY_VERIFY(f.view.find(u"Significant locations & routes_Toggle"_qs));
        QVERIFY(!f.view.find(u"Significant locations & routes_Toggle"_qs)->property("checked").toBool());
        QTRY_COMPARE(f.view.find(u"Setting time zone_Toggle"_qs)->isEnabled(), !locationOff);
        QCOMPARE(f.view.find(u"Domvik_Toggle"_qs)->isEnabled(), !locationOff);
        QCOMPARE(f.view.find(u"System_Services_LocMenu_Toggle"_qs)->isEnabled(), !locationOff);
        QCOMPARE(f.view.find(u"detailsButton"_qs)->isEnabled(), !locationOff);
    }

    // While the sheet is open its own host runs authorizations, over its window; once it is
    // closed the host before it does again.
    void promptsComeOverTheSheet()
    {
        Fixture f;
        QVERIFY(f.load());
        QQuickWindow mainWindow;
        QQuickItem mainItem(mainWindow.contentItem());
        AuthenticationWindowHost mainHost(&mainItem);
        mainWindow.create();
        mainHost.registerHost();

        QCOMPARE(probe(f.prompts()), &mainWindow);
        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        QCOMPARE(probe(f.prompts()), f.view.window());

        // The sheet's switch writes after the prompt over the sheet.
        f.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QmlTestView::click(f.view.find(u"System_Services_LocMenu_Toggle"_qs));
        QTRY_VERIFY(f.model->locationME());
        QCOMPARE(Platform::defaults().value(PrivacyLocationSystemService::kLocationMenuDomain,
                                            PrivacyLocationSystemService::kShowSystemServices),
                 QVariant(true));

        QmlTestView::click(f.view.find(u"SystemServicesDone"_qs));
        QTRY_VERIFY(!f.sheetOpen());
        QCOMPARE(probe(f.prompts()), &mainWindow);
        mainHost.unregisterHost();
    }

    // A refused menu-bar change leaves the switch showing the stored value.
    void refusedSwitchGoesBack()
    {
        Fixture f;
        QVERIFY(f.load());
        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        f.prompts().cancelNextPrompt();
        const int before = f.prompts().promptsBegun();
        QQuickItem* toggle = f.view.find(u"System_Services_LocMenu_Toggle"_qs);
        QmlTestView::click(toggle);
        QTRY_COMPARE(f.prompts().promptsBegun(), before + 1);
        QTest::qWait(50);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!f.model->locationME());
    }

    // Without the interface file the details button shows the alert; OK dismisses it.
    void missingInterfaceShowsTheAlert()
    {
        Fixture f;
        QVERIFY(QFile::remove(LocationFixedPaths::interfaceFilePath(f.at(Relative::significantLocationsSettingsBundle),
                                                                     u"Main"_qs)));
        QVERIFY(f.load());
        f.model->setShowSystemServices(true);
        QTRY_VERIFY(f.sheetOpen());
        QTest::ignoreMessage(QtCriticalMsg, "The significant-locations settings have no interface file Main");
        QTRY_VERIFY(f.view.find(u"detailsButton"_qs) && f.view.find(u"detailsButton"_qs)->isEnabled());
        QmlTestView::click(f.view.find(u"detailsButton"_qs));
        QTRY_VERIFY(f.model->meridexLoadError());
        QTRY_VERIFY(f.shown(u"SignificantLocationsLoadErrorOK"_qs));
        QVERIFY(f.sheetOpen());
        QmlTestView::click(f.view.find(u"SignificantLocationsLoadErrorOK"_qs));
        QTRY_VERIFY(!f.model->meridexLoadError());
        QTRY_VERIFY(!f.shown(u"SignificantLocationsLoadErrorOK"_qs));
        QVERIFY(f.sheetOpen());
    }

    void followsItsStore_data()
    {
        QTest::addColumn<QStringList>("change");   // dovractl's arguments
        QTest::addColumn<QString>("control");      // a switch of the sheet
        QTest::addColumn<bool>("enabled");         // then
        QTest::addColumn<bool>("checked");
        QTest::newRow("location services off") << QStringList{u"location"_qs, u"disable"_qs} << u"Locari Dovra_Toggle"_qs << false << true;
        QTest::newRow("a system client denied") << QStringList{u"location"_qs, u"client"_qs, u"authorize"_qs, u"com.orvane.Locari"_qs, u"off"_qs}
                                                << u"Locari Dovra_Toggle"_qs << true << false;
        QTest::newRow("the menu-bar icon on") << QStringList{u"location"_qs, u"menubar"_qs, u"on"_qs}
                                              << u"System_Services_LocMenu_Toggle"_qs << true << true;
    }
    // The open sheet shows what the location store holds after a change made outside the pane.
    void followsItsStore()
    {
        QFETCH(QStringList, change);
        QFETCH(QString, control);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        PrivacyLocationService service;
        QTRY_VERIFY(service.isServiceEnabled() && service.systemService()->didLoad());
        QmlTestView view;
        QVERIFY(view.loadInline(kSheetHolder, {{u"service"_qs, QVariant::fromValue<QObject*>(service.systemService())}}));
        service.systemService()->setShowSystemServices(true);
        QTRY_VERIFY(view.find(control) && view.find(control)->isVisible());
        QQuickItem* toggle = view.find(control);
        QTRY_VERIFY(toggle->isEnabled());
        QTRY_COMPARE(toggle->property("checked").toBool(), control == u"Locari Dovra_Toggle"_qs);

        QString error;
        QCOMPARE(machine.dovractl(change, nullptr, &error), 0);
        QTRY_COMPARE(toggle->isEnabled(), enabled);
        QTRY_COMPARE(toggle->property("checked").toBool(), checked);
    }
};

QTEST_MAIN(TestPrivacyLocationSystemServiceView)
#include "tst_PrivacyLocationSystemServiceView.moc"
