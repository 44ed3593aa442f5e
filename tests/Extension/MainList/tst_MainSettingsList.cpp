// The main list as shown: sections with either layout, navigation through the stack, the
// Advanced sheet, queued alerts and scrolling to a reveal's target.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestShards.h"
#include "RenderedContrast.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/ActionLog.h"
#include "Platform/Platform.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"
#include "Platform/Simulated/SimulatedAccessorySecuritySettings.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "SentivaModel.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The text a text item draws. Read as a plain text item reads it: a label that takes "&" as a
// mnemonic marker hands out its text with the "&" but draws it without.
QString drawnText(const QQuickItem* item)
{
    for (const QMetaObject* meta = item->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), "QQuickText") == 0)
            return meta->property(meta->indexOfProperty("text")).read(item).toString();
    }
    return {};
}

// Every text drawn inside the item.
QStringList drawnTexts(const QQuickItem* item)
{
    QStringList texts;
    const QString own = drawnText(item);
    if (!own.isEmpty())
        texts.append(own);
    for (const QQuickItem* child : item->childItems())
        texts += drawnTexts(child);
    return texts;
}

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

// A demo machine with the list on screen.
struct ListFixture {
    explicit ListFixture(bool vyndo)
    {
        machine.platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"Vyndo"_qs, vyndo);
        model = std::make_unique<Sentiva::Model>();
        security = std::make_unique<TestSecurityItems>(model.get());
        view.load(u"Extension/MainList/MainSettingsList.qml"_qs,
                  {{u"model"_qs, QVariant::fromValue<QObject*>(model.get())},
                   {u"securityItemsManager"_qs, QVariant::fromValue<QObject*>(&security->manager)}});
    }
    ~ListFixture() { view.root() ? void(view.root()->setVisible(false)) : void(); }

    // The pane says it has loaded: its services made, the rows shown, the sections below the fold
    // made after the first frame.
    bool loaded()
    {
        return model->privacyProvider()->didLoadKonsaServices() && view.find(u"Camera_Navigator"_qs)
               && PendingLoads::shared().settled();
    }
    // Scrolls the form to its footer, below the security section.
    bool showFooter()
    {
        model->setScrollToPublisher(ScrollNavKey::advancedButton());
        QQuickItem* button = view.find(u"AdvancedButton"_qs);
        return QTest::qWaitFor([&] { return button->mapToScene({0, button->height()}).y() <= view.window()->height(); },
                               20000);  // the scroll comes once the pane has loaded
    }
    bool visible(const QString& name) const
    {
        QQuickItem* item = view.find(name);
        return item && item->isVisible();
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
};

} // namespace

class TestMainSettingsList : public QObject {
    Q_OBJECT

private slots:
    // The disk-encryption model comes with the list, not with its section below the fold: its
    // set-up's wait runs while the first screen is made and drawn. First of the cases: the shared
    // security models are made once a process.
    void diskEncryptionSetUpStartsWithTheList()
    {
        TestMachine machine{Simulated::DemoMachine::Content::Demo};
        DrainPool drain;
        Sentiva::Model model;
        QmlTestView view;
        QQuickItem* list = view.make(u"Extension/MainList/MainSettingsList.qml"_qs,
                                     {{u"model"_qs, QVariant::fromValue<QObject*>(&model)}});
        QVERIFY(list);
        QVERIFY(!view.find(u"SecuritySection"_qs));
        QVERIFY(PendingLoads::shared().pending().contains(u"disk encryption status"_qs));
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(PendingLoads::shared().settled(), 20000);
        list->setVisible(false);
    }

    void cleanup() { AlertManager::shared().resetForTesting(); }

    void sectionsWithEitherLayout_data()
    {
        QTest::addColumn<bool>("vyndo");
        QTest::newRow("flag on") << true;
        QTest::newRow("flag off") << false;
    }
    void sectionsWithEitherLayout()
    {
        QFETCH(bool, vyndo);
        ListFixture f(vyndo);
        QTRY_VERIFY(f.loaded());
        QCOMPARE(f.visible(u"PrivacyPlacard"_qs), vyndo);
        QCOMPARE(f.visible(u"LocationSection"_qs), vyndo);
        QCOMPARE(f.visible(u"PrivacyHeader"_qs), !vyndo);
        QVERIFY(f.visible(u"AnalysisSection"_qs));
        QVERIFY(f.visible(u"SecuritySection"_qs));
        QVERIFY(f.visible(u"Ostrem_Navigator"_qs));
        QVERIFY(f.visible(u"AdvancedButton"_qs));
        QQuickItem* camera = f.view.find(u"Camera_Navigator"_qs);
        QCOMPARE(camera->property("scrollIdentity").toString(), u"CAMERA"_qs);
        if (vyndo) {
            // The location row comes with its count; the subtitled section with summaries.
            QVERIFY(f.visible(u"Location Services_Navigator"_qs));
            QVERIFY(f.visible(u"SubtitledSection"_qs));
            QTRY_VERIFY(!f.view.find(u"Location Services_Navigator"_qs)->property("trailingText").toString().isEmpty());
        } else {
            // Every service is a plain row of the one privacy section, Location Services too.
            QQuickItem* location = f.view.find(u"Location Services_Navigator"_qs);
            QVERIFY(location && location->isVisible());
            QQuickItem* section = location->parentItem();
            while (section && section->objectName() != u"PrivacyHeader"_qs)
                section = section->parentItem();
            QVERIFY(section);
        }
    }

    void navigationFollowsThePath()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QQuickItem* stack = f.view.find(u"NavigationStack"_qs);
        QVERIFY(!f.visible(u"BackButton"_qs));  // nothing to go back to, and no room kept for it
        QQuickItem* title = f.view.find(u"NavigationTitle"_qs);
        QCOMPARE(title->x(), 8.0);
        QVERIFY(f.showFooter());
        QmlTestView::click(f.view.find(u"Ostrem_Navigator"_qs));
        QCOMPARE(f.model->navigationPath(), QVariantList{QVariant::fromValue(SecurityItemType::ostrem)});
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_COMPARE(f.view.find(u"NavigationTitle"_qs)->property("text").toString(), u"Ostrem"_qs);
        QVERIFY(f.visible(u"OstremSection"_qs));

        QmlTestView::click(f.view.find(u"BackButton"_qs));
        QVERIFY(f.model->navigationPath().isEmpty());
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QVERIFY(!f.visible(u"BackButton"_qs));

        // A reveal sets the path from outside: the stack pushes, and an emptied path pops.
        f.model->revealElement(u"BastraMode"_qs);
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(f.view.find(u"NavigationTitle"_qs)->property("text").toString(), u"Bastra Mode"_qs);
        QTRY_VERIFY(f.visible(u"Bastra_Toggle"_qs));
        f.model->revealElement(u"Security"_qs);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);

        // An unknown service shows an empty page without a title.
        f.model->setNavigationPath({u"NO_SUCH_SERVICE"_qs});
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(f.view.find(u"NavigationTitle"_qs)->property("text").toString(), QString());
    }

    void accessoriesRowShowsThePlatformPage()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QVERIFY(f.showFooter());
        QmlTestView::click(f.view.find(u"Accessories_Navigator"_qs));
        QTRY_COMPARE(f.view.find(u"NavigationTitle"_qs)->property("text").toString(), u"Accessories"_qs);
        QVERIFY(f.visible(u"AccessorySecurityPage"_qs));
        QQuickItem* status = f.view.find(u"AccessorySecurityStatus"_qs);
        QCOMPARE(status->property("text").toString(), u"Ask before a new accessory connects"_qs);
        // The page is the platform's, over its state.
        QString error;
        QVERIFY(f.machine.platform().accessorySecurity().setState({true, u"Always ask"_qs}, &error));
        QTRY_COMPARE(status->property("text").toString(), u"Always ask"_qs);
    }

    void revealScrollsToTheSecuritySection()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QQuickItem* form = f.view.find(u"MainSettingsForm"_qs);
        QCOMPARE(form->property("contentY").toDouble(), 0.0);
        f.model->revealElement(u"Security"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(form->property("contentY").toDouble() > 0, 20000);  // once the pane has loaded
        QCOMPARE(f.model->scrollToPublisher(), ScrollNavKey::none());
    }

    // A reveal scrolls once: the user's scrolling and later layout changes are left alone.
    void scrollTargetIsAppliedOnce()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QQuickItem* form = f.view.find(u"MainSettingsForm"_qs);
        f.model->revealElement(u"Security"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(form->property("contentY").toDouble() > 0, 20000);  // once the pane has loaded
        // The reveal is over: its target let go of, nothing of it still loading.
        QTRY_VERIFY(f.model->scrollToPublisher() == ScrollNavKey::none() && PendingLoads::shared().settled());

        form->setProperty("contentY", 0.0);  // as the scroll bar does when dragged
        f.view.root()->setHeight(f.view.root()->height() - 120);
        QTest::qWait(50);  // time for a second scroll the new layout must not bring
        QCOMPARE(form->property("contentY").toDouble(), 0.0);
    }

    // The footer holds the Advanced… button, then the help link.
    void footerOrder()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QQuickItem* button = f.view.find(u"AdvancedButton"_qs);
        QQuickItem* help = f.view.find(u"SecurityHelpLink"_qs);
        QCOMPARE(button->parentItem(), help->parentItem());
        const QList<QQuickItem*> footer = button->parentItem()->childItems();
        QVERIFY(footer.indexOf(button) < footer.indexOf(help));
        QVERIFY(button->mapToScene({}).x() < help->mapToScene({}).x());
    }

    // A link on a page of the stack reaches the list's link handler, as the list's own do.
    void linksOnPushedPagesReachTheListsHandler()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        f.model->revealElement(u"Privacy_Camera"_qs);
        QQuickItem* summary = nullptr;
        QTRY_VERIFY((summary = f.view.find(u"summary"_qs)) && summary->isVisible());
        QVERIFY(QMetaObject::invokeMethod(summary, "linkActivated",
                                          Q_ARG(QString, u"inductra:com.orvane.onboarding.locationservices"_qs)));
        QVERIFY(Platform::actions().recorded().contains(u"present privacy disclosure com.orvane.onboarding.locationservices"_qs));

        // Other links go to the system, through the same handler.
        QVERIFY(QMetaObject::invokeMethod(summary, "linkActivated", Q_ARG(QString, u"help://com.orvane.dovrahelp/x"_qs)));
        QVERIFY(Platform::actions().recorded().contains(u"open url help://com.orvane.dovrahelp/x"_qs));
    }

    // The pointer over a link of the placard shows a pointing hand, elsewhere an arrow; the rows
    // that are links are reached with Tab and not focused by a click.
    void pointerOverLinksAndFocusOfLinkRows()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QQuickItem* subtitle = f.view.find(u"PrivacyPlacardSubtitle"_qs);
        QVERIFY(subtitle);
        const auto linkAt = [subtitle](QPointF at) {
            QString link;
            QMetaObject::invokeMethod(subtitle, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, at.x()),
                                      Q_ARG(qreal, at.y()));
            return link;
        };
        std::optional<QPointF> onLink;
        for (qreal y = 2; y < subtitle->height() && !onLink; y += 4) {
            for (qreal x = 2; x < subtitle->width() && !onLink; x += 4) {
                if (!linkAt({x, y}).isEmpty())
                    onLink = QPointF(x, y);
            }
        }
        QVERIFY2(onLink, "the placard's subtitle shows its link");
        QQuickWindow* window = f.view.window();
        QTest::mouseMove(window, subtitle->mapToScene(*onLink).toPoint());
        QTRY_COMPARE(window->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(window, subtitle->mapToScene({2, -20}).toPoint());
        QTRY_COMPARE(window->cursor().shape(), Qt::ArrowCursor);

        QQuickItem* camera = f.view.find(u"Camera_Navigator"_qs);
        QCOMPARE(camera->property("focusPolicy").toInt(), int(Qt::TabFocus));
        QVERIFY(camera->activeFocusOnTab());
    }

    // Alerts name apps: their texts are drawn as they stand, an "&" as an ampersand, markup as
    // text.
    void alertTextsAreDrawnAsTheyStand()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        AlertManager::shared().enqueue({u"quit"_qs, std::nullopt, u"Quit <b>Tom & Jerry</b>?"_qs, std::nullopt,
                                        std::nullopt, [] {}});
        QTRY_VERIFY(f.visible(u"AlertPrimaryButton"_qs));
        QCOMPARE(drawnTexts(f.view.find(u"AlertPrimaryButton"_qs)), QStringList{u"Restart App"_qs});
        QQuickItem* title = f.view.find(u"AlertTitle"_qs);
        QVERIFY(title && title->isVisible());
        QCOMPARE(drawnText(title), u"Quit <b>Tom & Jerry</b>?"_qs);
        QCOMPARE(title->property("textFormat").toInt(), 0);  // Text.PlainText
        QmlTestView::click(f.view.find(u"AlertCancelButton"_qs));
        QTRY_VERIFY(!AlertManager::shared().hasAlert());
    }

    // Back to the form re-reads the report rows, once per showing: the search report turned off
    // in its page says "Off", the intelligence report that became unavailable meanwhile is gone.
    void backReReadsTheReportRows()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QObject* list = f.view.root()->property("list").value<QObject*>();
        const auto rowOf = [&](const char* service) {
            const QObject* object = list->property(service).value<QObject*>();
            return object ? f.view.find(object->property("name").toString() + u"_Navigator"_qs) : nullptr;
        };
        QQuickItem* searchRow = rowOf("cloudSearchReport");
        QQuickItem* intelligenceRow = rowOf("orvaneIntelligenceReport");
        QVERIFY(searchRow && intelligenceRow);
        QTRY_COMPARE(searchRow->property("trailingText").toString(), u"On"_qs);
        QTRY_VERIFY(intelligenceRow->isVisible());
        QSignalSpy reads(list, SIGNAL(loaded()));

        QVERIFY(QMetaObject::invokeMethod(searchRow, "clicked"));
        QQuickItem* reportSwitch = nullptr;
        QTRY_VERIFY((reportSwitch = f.view.find(u"CloudSearchReportSwitch"_qs)) && reportSwitch->isVisible());
        QTRY_VERIFY(reportSwitch->property("checked").toBool());
        QmlTestView::click(reportSwitch);
        QTRY_VERIFY(!reportSwitch->property("checked").toBool());
        QCOMPARE(f.machine.dovractl({u"report"_qs, u"intelligence"_qs, u"ineligible"_qs}), 0);
        QCOMPARE(reads.count(), 0);

        QmlTestView::click(f.view.find(u"BackButton"_qs));
        QTRY_COMPARE(searchRow->property("trailingText").toString(), u"Off"_qs);
        QTRY_VERIFY(!intelligenceRow->isVisible());
        QTRY_COMPARE(reads.count(), 1);
        QTest::qWait(50);  // time for a second read the way back must not start
        QCOMPARE(reads.count(), 1);
    }

    void advancedSheet()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QVERIFY(f.showFooter());
        QmlTestView::click(f.view.find(u"AdvancedButton"_qs));
        QVERIFY(f.model->showAdvancedSheet());
        QTRY_VERIFY(f.visible(u"AdvancedSheetDone"_qs));
        QmlTestView::click(f.view.find(u"AdvancedSheetDone"_qs));
        QTRY_VERIFY(!f.model->showAdvancedSheet());
        QTRY_VERIFY(!f.view.find(u"AdvancedSheetDone"_qs));
    }

    // The quit prompt of a consent change takes the keys: Return presses its default button, which
    // quits the running app, wherever Tab has put the focus inside it. The next alert of the queue,
    // shown by the same prompt, opens with the focus where the first one did, and Return presses
    // its default button too.
    void returnPressesTheQuitPromptsDefaultButton()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        QmlTestView::click(f.view.find(u"Camera_Navigator"_qs));
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = f.view.find(u"Meetly_Toggle"_qs)) && toggle->isVisible() && toggle->isEnabled());
        QVERIFY(toggle->property("checked").toBool());
        QmlTestView::click(toggle);
        QTRY_VERIFY(f.visible(u"AlertPrimaryButton"_qs));
        QCOMPARE(drawnTexts(f.view.find(u"AlertPrimaryButton"_qs)), QStringList{u"Restart App"_qs});
        QQuickWindow* window = f.view.window();
        window->requestActivate();
        QQuickItem* opening = window->activeFocusItem();
        QVERIFY(opening);
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(window->activeFocusItem() != opening);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!AlertManager::shared().hasAlert());
        QTRY_VERIFY(!f.visible(u"AlertPrimaryButton"_qs));
        const QStringList actions = Platform::actions().recorded();
        QVERIFY2(std::any_of(actions.cbegin(), actions.cend(),
                             [](const QString& a) { return a.startsWith(u"quit application com.meetly.client"_qs); }),
                 qPrintable(actions.join(u'\n')));

        int primary = 0;
        AlertManager::shared().enqueue({u"next"_qs, std::nullopt, u"Next alert"_qs, std::nullopt, std::nullopt,
                                        [&] { ++primary; }, [] {}});
        QTRY_VERIFY(f.visible(u"AlertPrimaryButton"_qs));
        QTRY_COMPARE(window->activeFocusItem(), opening);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Enter);
        QTRY_VERIFY(!AlertManager::shared().hasAlert());
        QCOMPARE(primary, 1);
    }

    void queuedAlerts()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        int primary = 0;
        AlertManager::shared().enqueue({u"first"_qs, std::nullopt, u"First alert"_qs, std::nullopt, u"OK"_qs,
                                        [&] { ++primary; }, [] {}});
        AlertManager::shared().enqueue({u"second"_qs, std::nullopt, u"Second alert"_qs, u"QUIT_APP"_qs, std::nullopt,
                                        [&] { ++primary; }, [] {}});
        QTRY_VERIFY(f.visible(u"AlertPrimaryButton"_qs));
        QQuickItem* message = f.view.find(u"AlertMessage"_qs);
        QVERIFY(!message->isVisible());  // a description without a message shows none
        QmlTestView::click(f.view.find(u"AlertPrimaryButton"_qs));
        QCOMPARE(primary, 1);

        // The next one follows, with its message.
        QTRY_COMPARE(AlertManager::shared().alertId(), u"second"_qs);
        QTRY_VERIFY(f.visible(u"AlertCancelButton"_qs));
        QVERIFY(message->isVisible());
        QmlTestView::click(f.view.find(u"AlertCancelButton"_qs));
        QTRY_VERIFY(!AlertManager::shared().hasAlert());
        QCOMPARE(primary, 1);
    }

    // The list makes before its first frame only what that frame draws: the sections below the
    // privacy services, the footer and the sheets in them come once the frame is out (the pane has
    // not loaded before), the alert when the first one comes.
    void madeAfterTheFirstFrame()
    {
        TestMachine machine{Simulated::DemoMachine::Content::Demo};
        DrainPool drain;
        Sentiva::Model model;
        TestSecurityItems security(&model);
        QmlTestView view;
        QQuickItem* list = view.make(u"Extension/MainList/MainSettingsList.qml"_qs,
                                     {{u"model"_qs, QVariant::fromValue<QObject*>(&model)},
                                      {u"securityItemsManager"_qs, QVariant::fromValue<QObject*>(&security.manager)}});
        QVERIFY(list);
        const auto popups = [list] {
            const QList<QObject*> objects = list->findChildren<QObject*>();
            return int(std::count_if(objects.cbegin(), objects.cend(),
                                     [](const QObject* object) { return object->inherits("QQuickPopup"); }));
        };
        const QStringList belowTheFold{u"AnalysisSection"_qs, u"ReportSection"_qs, u"SecuritySection"_qs,
                                       u"AdvancedButton"_qs};
        const auto made = [&] {
            return int(std::count_if(belowTheFold.cbegin(), belowTheFold.cend(),
                                     [&](const QString& name) { return view.find(name) != nullptr; }));
        };
        QVERIFY(view.find(u"PrivacyPlacard"_qs));
        QVERIFY(view.find(u"OtherPrivacySection"_qs));
        QCOMPARE(made(), 0);
        QCOMPARE(popups(), 0);
        QTest::qWait(50);  // nothing comes without a frame
        QCOMPARE(made(), 0);
        QVERIFY(!PendingLoads::shared().settled());

        view.show();
        QTRY_COMPARE(made(), int(belowTheFold.size()));
        QVERIFY(!list->findChild<QObject*>(u"AlertDialog"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(PendingLoads::shared().settled(), 20000);

        AlertManager::shared().enqueue({u"first"_qs, std::nullopt, u"An alert"_qs, std::nullopt, u"OK"_qs, [] {}, [] {}});
        QTRY_VERIFY(view.find(u"AlertPrimaryButton"_qs) && view.find(u"AlertPrimaryButton"_qs)->isVisible());
        QObject* alert = list->findChild<QObject*>(u"AlertDialog"_qs);
        QVERIFY(alert && alert->property("opened").toBool());
        list->setVisible(false);
    }

    // The alert's buttons, the default one too, show titles that read against their faces.
    void alertButtonTitlesRead()
    {
        ListFixture f(true);
        QTRY_VERIFY(f.loaded());
        AlertManager::shared().enqueue({u"readable"_qs, std::nullopt, u"An alert"_qs, u"QUIT_APP"_qs, u"OK"_qs, [] {}, [] {}});
        QTRY_VERIFY(f.visible(u"AlertPrimaryButton"_qs));
        for (const QString& name : {u"AlertPrimaryButton"_qs, u"AlertCancelButton"_qs}) {
            QQuickItem* button = f.view.find(name);
            QTRY_VERIFY2(renderedTitleContrast(button) >= 4.5, qPrintable(name + u": "_qs + QString::number(renderedTitleContrast(button))));
        }
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestMainSettingsList)
#include "tst_MainSettingsList.moc"
