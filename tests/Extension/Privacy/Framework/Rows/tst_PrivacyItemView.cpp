// The row views offscreen: which control a row shows, its locks, marks and identifiers, a
// control that goes back to the stored value, the details sheet, application rows with their
// context menu, and the page of access-level rows.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using ControlType = PrivacyItem::PrivacyControlType;

namespace {

// Accessible is an attached property, so a plain property() call can't reach it. The item's own
// QML context is passed along because the name Accessible is resolved through the imports known
// there.
QString accessibleName(QQuickItem* item)
{
    return QQmlProperty(item, u"Accessible.name"_qs, qmlContext(item)).read().toString();
}

// Wraps a row under the name item, the name by which the row views receive their model.
QVariantMap with(QObject* item)
{
    return {{u"item"_qs, QVariant::fromValue(item)}};
}

} // namespace

// What the page of a per-app authorization service reads of its service.
class PageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool appListIsReady MEMBER appListIsReady NOTIFY changed)
    Q_PROPERTY(AppListModel* appListModel READ appListModel CONSTANT)
    Q_PROPERTY(QString nameLocKey MEMBER nameLocKey CONSTANT)

public:
    // Assigning this field from C++ sends no signal, unlike a write through the property. A test
    // that changes it must emit changed() itself, or bindings keep the old value.
    bool appListIsReady = false;
    // The page gets the address of this model, which stays the same for the service's whole life.
    // Rows therefore arrive through the model's own notifications and not through changed().
    AppListModel rows;
    AppListModel* appListModel() { return &rows; }
    QString nameLocKey = u"PHOTOS"_qs;

signals:
    void changed();
};

class TestPrivacyItemView : public QObject {
    Q_OBJECT

private slots:
    // The locked column follows the same rule as the row model. Marks are also set on a picker and
    // on a row without a control, where the test expects them to stay hidden.
    void controls_data()
    {
        QTest::addColumn<int>("kind");  // 0 switch, 1 picker, 2 no control
        QTest::addColumn<bool>("whiteListed");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("standardUserMay");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("locked");
        QTest::newRow("switch") << 0 << false << false << false << false << false << false;
        QTest::newRow("switch with marks") << 0 << false << false << false << false << true << false;
        QTest::newRow("white-listed switch") << 0 << true << false << false << false << false << true;
        QTest::newRow("managed switch") << 0 << false << true << false << false << false << true;
        QTest::newRow("managed, standard user may") << 0 << false << true << true << false << false << false;
        QTest::newRow("disabled switch") << 0 << false << false << false << true << false << true;
        QTest::newRow("picker with marks set") << 1 << false << false << false << false << true << false;
        QTest::newRow("managed picker") << 1 << false << true << false << false << false << true;
        QTest::newRow("no control, marks set") << 2 << false << false << false << false << true << false;
    }

    void controls()
    {
        QFETCH(int, kind);
        QFETCH(bool, whiteListed);
        QFETCH(bool, managed);
        QFETCH(bool, standardUserMay);
        QFETCH(bool, disabled);
        QFETCH(bool, marks);
        QFETCH(bool, locked);
        PrivacyItem::RowValues values;
        values.whiteListed = whiteListed;
        values.allowStandardUserToSetSystemService = standardUserMay;
        values.controlType = kind == 1 ? ControlType::triState : ControlType::toggle;
        // Kind 2 keeps the toggle type and hides the control, so hiding has to win over the type.
        values.hideControl = kind == 2;
        values.recentlyAccessed = marks;
        values.missing = marks;
        values.status = u"Full access"_qs;
        PrivacyItem item(u"Pixo"_qs, QUrl(), values);
        // Both setters run before the view is loaded, so this test covers the state a view starts
        // with and not its reaction to later changes.
        item.setIsManaged(managed);
        item.setDisabled(disabled);

        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/PrivacyItemView.qml"_qs, with(&item)));
        QQuickItem* title = view.find(u"Pixo_Title"_qs);
        QVERIFY(title);
        QCOMPARE(accessibleName(title), u"Pixo"_qs);
        QCOMPARE(title->property("text").toString(), u"Pixo"_qs);

        QQuickItem* toggle = view.find(u"Pixo_Toggle"_qs);
        QQuickItem* picker = view.find(u"Pixo_Picker"_qs);
        // find() gives null when nothing carries the identifier, so the conversion to bool tells
        // whether the control was created at all.
        QCOMPARE(bool(toggle), kind == 0);
        QCOMPARE(bool(picker), kind == 1);
        if (QQuickItem* control = toggle ? toggle : picker) {
            // Found by its identifier, read aloud by the app's name.
            QCOMPARE(accessibleName(control), u"Pixo"_qs);
            QCOMPARE(control->isEnabled(), !locked);
        }
        // The marks belong to the switch only.
        QCOMPARE(bool(view.find(u"Pixo_Recent"_qs)), marks && kind == 0);
        QCOMPARE(bool(view.find(u"Pixo_Missing"_qs)), marks && kind == 0);
        if (marks && kind == 0) {
            // Glyphs, named by the catalogue for a screen reader.
            QCOMPARE(accessibleName(view.find(u"Pixo_Recent"_qs)), u"Used recently"_qs);
            QCOMPARE(accessibleName(view.find(u"Pixo_Missing"_qs)), u"Missing"_qs);
        }

        // The notice and the status are looked up by their text among all descendants. Visibility
        // counts too, since an item may exist in the tree with its text set and still be hidden.
        // The space at the start of the notice is part of the text compared.
        bool noticeShown = false;
        bool statusShown = false;
        for (QQuickItem* child : view.root()->findChildren<QQuickItem*>()) {
            const QString text = child->property("text").toString();
            noticeShown |= child->isVisible() && text == u" This setting has been configured by a profile."_qs;
            statusShown |= child->isVisible() && text == u"Full access"_qs;
        }
        // The notice depends on managed alone. In the line "managed, standard user may" the
        // control is usable and the notice is still shown.
        QCOMPARE(noticeShown, managed);
        QVERIFY(statusShown);
    }

    // A click changes the switch on screen before the row has agreed, so the view has to bring it
    // back to the stored value after a refusal or a failed write. The callback parks the
    // completion in pending, which keeps the change open for as long as the test needs.
    void switchShowsTheStoredValue()
    {
        PrivacyItem item(u"Pixo"_qs, QUrl(), {});
        QList<bool> asked;
        PrivacyItem::Completion pending;
        item.setOnAction([&](bool enabled, PrivacyItem::Completion done) {
            asked.append(enabled);
            pending = std::move(done);
        });
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/PrivacyItemView.qml"_qs, with(&item)));
        QQuickItem* toggle = view.find(u"Pixo_Toggle"_qs);
        QVERIFY(toggle);

        QmlTestView::click(toggle);
        QCOMPARE(asked, QList<bool>{true});
        QVERIFY(toggle->property("checked").toBool());

        // Refused while the change is in flight: the switch keeps the stored value.
        QmlTestView::click(toggle);
        QCOMPARE(asked.size(), 1);
        QVERIFY(toggle->property("checked").toBool());

        // The write failed: the row puts its value back, and the switch follows.
        item.set_enabled(false);
        pending();
        QVERIFY(!toggle->property("checked").toBool());
        QmlTestView::click(toggle);
        // The second true proves that the row really went back to off: had it stayed on, this
        // click would have asked for false.
        QCOMPARE(asked, (QList<bool>{true, true}));
    }

    // Runs the same recovery through the simulated service instead of a hand-written callback. The
    // stored level starts at 0, the first click is refused by the service and the second goes
    // through.
    void switchGoesBackWhenTheDatabaseRefuses()
    {
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.pixo.viewer"_qs, u"Pixo"_qs);
        auto& konsa = machine.platform().konsa();
        const Platform::KonsaIdentity subject{u"com.pixo.viewer"_qs, Platform::kKonsaIdentityBundleIdentifier};
        konsa.put(Simulated::SimulatedKonsaService::StoredRecord::make(KonsaServiceID::kKonsaServicePhotos, subject, 0));
        konsa.put(Simulated::SimulatedKonsaService::StoredRecord::make(KonsaServiceID::kKonsaServicePhotos, subject, 0));
        Platform::KonsaRecordPtr record;
        // Keeps the last record handed over, which the row below is then built on.
        konsa.recordsByService(KonsaServiceID::kKonsaServicePhotos, [&](Platform::KonsaRecordPtr r, auto) { record = r; });
        ApplicationKonsaAuthItem item(KonsaServiceID::kKonsaServicePhotos, u"PHOTOS"_qs, record,
                                      [](int level) { return level; }, path, std::nullopt, false, false,
                                      ControlType::toggle, false);
        item.setOnAction([&item](bool enabled, PrivacyItem::Completion done) {
            // On asks for level 2 and off for level 0. The completion travels on with the request,
            // so the row stays in flight until the service's answer has been dealt with.
            item.onAction(enabled, enabled ? 2 : 0, {}, std::move(done));
        });

        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/ApplicationItemView.qml"_qs, with(&item)));
        QQuickItem* toggle = view.find(u"Pixo_Toggle"_qs);
        QVERIFY(toggle);
        // Affects a single write, which is why the second click further down can succeed without
        // any reset.
        konsa.failNextWrite();
        QmlTestView::click(toggle);  // the refusal may already be back when the click returns
        // Waiting for the guard to open works whether the answer comes at once or later. Checking
        // the switch any earlier could catch it still showing the refused value.
        QTRY_VERIFY(!item.processing());
        QVERIFY(!toggle->property("checked").toBool());

        QmlTestView::click(toggle);
        QTRY_VERIFY(!item.processing());
        QVERIFY(toggle->property("checked").toBool());
    }

    void picker()
    {
        PrivacyItem::RowValues values;
        values.controlType = ControlType::triState;
        values.privacyState = PrivacyStateValue::ask;
        PrivacyItem item(u"Pixo"_qs, QUrl(), values);
        QList<PrivacyStateValue> asked;
        PrivacyItem::Completion pending;
        item.setOnPrivacyChange([&](PrivacyStateValue state, PrivacyItem::Completion done) {
            asked.append(state);
            pending = std::move(done);
        });
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/PrivacyItemView.qml"_qs, with(&item)));
        QQuickItem* picker = view.find(u"Pixo_Picker"_qs);
        QVERIFY(picker);
        QCOMPARE(picker->property("displayText").toString(), u"Ask"_qs);

        // A choice by the keys: Down opens the list and chooses nothing, Down marks the next
        // choice, Return applies it.
        QObject* list = picker->property("popup").value<QObject*>();
        // Picks the entry after the current one by keyboard. The count taken beforehand proves
        // that opening the list asks for nothing. The waits matter because the popup opens and
        // closes over time: the second Down must reach an open list, and the next round must not
        // start while the old one is closing.
        const auto chooseNext = [&] {
            const qsizetype before = asked.size();
            QTest::keyClick(view.window(), Qt::Key_Down);
            QTRY_VERIFY(list->property("opened").toBool());
            QCOMPARE(asked.size(), before);
            QTest::keyClick(view.window(), Qt::Key_Down);
            QTest::keyClick(view.window(), Qt::Key_Return);
            QTRY_VERIFY(!list->property("visible").toBool());
        };
        // Key presses go to the window and from there to the focused item, so without this the
        // picker would not receive them.
        picker->forceActiveFocus();
        chooseNext();  // ask -> allow
        QCOMPARE(asked, QList<PrivacyStateValue>{PrivacyStateValue::allowed});
        QCOMPARE(picker->property("displayText").toString(), u"Allow"_qs);

        // The write failed: the picker goes back with the row.
        item.storePrivacyState(PrivacyStateValue::ask);
        pending();
        QCOMPARE(picker->property("displayText").toString(), u"Ask"_qs);
        chooseNext();
        chooseNext();  // refused while in flight: the value in flight shows
        // Three rounds of keys give two requests. The first was undone, the second is still open,
        // and the third was refused without reaching the callback.
        QCOMPARE(asked, QList<PrivacyStateValue>({PrivacyStateValue::allowed, PrivacyStateValue::allowed}));
        QCOMPARE(item.privacyState(), PrivacyStateValue::allowed);
        QCOMPARE(picker->property("displayText").toString(), u"Allow"_qs);
    }

    // Follows a details sheet from button to dismissal. The callback returns the file to show and
    // its model, and the completion it was given is what closes the sheet later.
    void detailsSheet()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Details.qml"_qs);
        QFile qml(file);
        QVERIFY(qml.open(QIODevice::WriteOnly));
        // A minimal sheet with a name to search for. It declares a model property so that the
        // object returned with the address has somewhere to go.
        qml.write("import QtQuick\nItem { objectName: \"detailsContent\"; property var model; width: 80; height: 40 }\n");
        // Closing writes out what is still buffered, so the QML engine later reads the whole file.
        qml.close();

        PrivacyItem::RowValues values;
        values.detailsButtonTitle = u"Options…"_qs;
        PrivacyItem item(u"Pixo"_qs, QUrl(), values);
        PrivacyItem::Completion dismiss;
        QWindow* askedWith = nullptr;
        item.setOnDetails([&](QWindow* window, PrivacyItem::Completion close) {
            askedWith = window;
            dismiss = std::move(close);
            return std::optional<PrivacyItem::DetailsView>(PrivacyItem::DetailsView{QUrl::fromLocalFile(file), &item});
        });

        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/PrivacyItemView.qml"_qs, with(&item)));
        QQuickItem* button = view.find(u"detailsButton"_qs);
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), u"Options…"_qs);
        // After the row's main part: the switch stands before it.
        QQuickItem* toggle = view.find(u"Pixo_Toggle"_qs);
        QVERIFY(toggle);
        // Sizes and positions are settled by the layout some time after loading, so the check is
        // repeated. It compares the switch's right edge with the button's left edge in scene
        // coordinates, as the two may have different parents. The width test keeps a switch not
        // yet laid out from passing.
        QTRY_VERIFY(toggle->width() > 0 && toggle->mapToScene({toggle->width(), 0}).x() <= button->mapToScene({0, 0}).x());
        QVERIFY(!button->isEnabled());  // off, and not always enabled
        item.set_enabled(true);
        QVERIFY(button->isEnabled());

        QmlTestView::click(button);
        // The callback must get the very window that shows the row, so that whatever it opens can
        // belong to it.
        QCOMPARE(askedWith, view.window());
        QTRY_VERIFY(view.find(u"detailsContent"_qs));
        dismiss();
        QVERIFY(!item.hasDetailsView());
        // The row drops its details view at once, while the items on screen may take a few turns
        // of the event loop to go away.
        QTRY_VERIFY(!view.find(u"detailsContent"_qs));
    }

    // The title decides whether there is a button. A details callback on its own is not enough.
    void rowWithoutDetailsTitleHasNoButton()
    {
        PrivacyItem item(u"Pixo"_qs, QUrl(), {});
        item.setOnDetails([](QWindow*, PrivacyItem::Completion) { return std::optional<PrivacyItem::DetailsView>(); });
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/PrivacyItemView.qml"_qs, with(&item)));
        QVERIFY(!view.find(u"detailsButton"_qs));
    }

    void applicationRows()
    {
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.pixo.viewer"_qs, u"Pixo"_qs);
        PrivacyItem::RowValues values;
        values.missing = true;
        // The third argument makes this a header row, which shows neither switch nor missing mark
        // although its values have missing set. The row below differs in that argument alone and
        // shows both.
        ApplicationItem header(path, false, true, values);
        QmlTestView headerView;
        QVERIFY(headerView.load(u"Extension/Privacy/Framework/Rows/ApplicationItemView.qml"_qs, with(&header)));
        QVERIFY(!headerView.find(u"Pixo_Toggle"_qs));
        QVERIFY(!headerView.find(u"Pixo_Missing"_qs));

        ApplicationItem row(path, false, false, values);
        // An application row is identified by its path. The name Pixo in the identifiers comes
        // from the installed application, as no name is passed in.
        QCOMPARE(row.id(), path);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/ApplicationItemView.qml"_qs, with(&row)));
        QVERIFY(view.find(u"Pixo_Toggle"_qs));
        QVERIFY(view.find(u"Pixo_Missing"_qs));

        QTest::mouseClick(view.window(), Qt::RightButton, Qt::NoModifier, QPoint(40, 18));
        QQuickItem* reveal = nullptr;
        // The menu appears some time after the right click, so the lookup is repeated and reveal
        // is assigned anew on every attempt. The inner parentheses mark the assignment as
        // intended.
        QTRY_VERIFY((reveal = view.find(u"revealInFileBrowser"_qs)));
        // A click is aimed at the item's place on screen, so the entry needs to be visible and to
        // have a width first.
        QTRY_VERIFY(reveal->isVisible() && reveal->width() > 0);
        QmlTestView::click(reveal);
        // The action log holds what was asked of the platform, here the word reveal followed by
        // the application's path.
        QTRY_VERIFY(Platform::actions().recorded().contains(u"reveal %1"_qs.arg(path)));
    }

    // The page has three states: nothing while the list is not ready, a notice when it is ready
    // and empty, and the list once there are rows. The row and the service are declared before the
    // view, so they outlive the bindings that refer to them.
    void accessLevelPage()
    {
        TestMachine machine;
        const QString path = machine.platform().workspace().installApplication(u"com.pixo.viewer"_qs, u"Pixo"_qs);
        ApplicationKonsaAuthItem row(KonsaServiceID::kKonsaServicePhotos, u"PHOTOS"_qs, nullptr,
                                     [](int level) { return level; }, path, std::nullopt, true, false,
                                     ControlType::toggle, false);
        PageService service;
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/Rows/ApplicationKonsaAuthItemView.qml"_qs,
                          {{u"model"_qs, QVariant::fromValue<QObject*>(&service)}}));
        // Before the list is ready the page must not claim that no app has asked, so the notice
        // has to be absent as well as the list.
        QVERIFY(!view.find(u"emptyAppList"_qs));
        QVERIFY(!view.find(u"appList"_qs));

        service.appListIsReady = true;
        emit service.changed();
        QTRY_VERIFY(view.find(u"emptyAppList"_qs));
        QCOMPARE(view.find(u"emptyAppList"_qs)->property("text").toString(),
                 u"No app has asked to use your photos yet."_qs);

        // The model receives a pointer to a row on the stack. No changed() is needed here, since
        // the page learns of the row from the model.
        service.rows.setRows({&row});
        QTRY_VERIFY(view.find(u"Pixo_Toggle"_qs));
        QVERIFY(!view.find(u"emptyAppList"_qs));
        // The expected text is looked up by an identifier that starts with the service's
        // nameLocKey, PHOTOS, followed by _SUMMARY.
        QCOMPARE(view.find(u"summary"_qs)->property("text").toString(), qtTrId("PHOTOS_SUMMARY"));
    }
};

// These tests open windows and send mouse and key events, so they need a GUI application where the
// model tests get by with a core one.
QTEST_MAIN(TestPrivacyItemView)
#include "tst_PrivacyItemView.moc"
