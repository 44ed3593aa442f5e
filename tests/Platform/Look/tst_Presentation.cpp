// A popup follows its flag while the view that declares it stands: it goes with its view at once
// (dismissed once, never opened again by that view), an alert goes with its sheet, and a view
// that comes to a window shows what its flag asks for.

#include "QmlTestView.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// A view holding a sheet with an alert in it; `flags` holds what presents them and counts their
// dismissals.
const QByteArray kView = R"(
import QtQuick
import QtQuick.Controls
import Sentiva

Item {
    id: root
    property alias view: view
    property bool sheetShown: false
    property bool alertShown: false
    property int sheetDismissals: 0
    property int alertDismissals: 0
    property Component viewComponent: Component {
        Item {
            objectName: "view"
            Dialog {
                objectName: "sheet"
                parent: Overlay.overlay
                Presentation.presented: root.sheetShown
                Presentation.onDismissed: { root.sheetDismissals++; root.sheetShown = false }
                Label { text: "sheet" }
                Dialog {
                    objectName: "alert"
                    parent: Overlay.overlay
                    Presentation.presented: root.alertShown
                    Presentation.onDismissed: { root.alertDismissals++; root.alertShown = false }
                }
            }
        }
    }
    Item {
        id: view
        anchors.fill: parent
    }
}
)";

// The holder on screen and one view made from it, with its sheet and alert.
struct Fixture {
    QmlTestView window;
    QQuickItem* root = nullptr;
    QQuickItem* view = nullptr;
    QObject* sheet = nullptr;
    QObject* alert = nullptr;

    // The view made in the holder, standing in the window, or nowhere.
    explicit Fixture(bool standing = true)
    {
        root = window.loadInline(kView);
        if (!root)
            return;
        auto* component = qvariant_cast<QQmlComponent*>(root->property("viewComponent"));
        view = qobject_cast<QQuickItem*>(component->beginCreate(qmlContext(root)));
        view->setParentItem(standing ? holder() : nullptr);
        component->completeCreate();
        sheet = view->findChild<QObject*>(u"sheet"_qs);
        alert = view->findChild<QObject*>(u"alert"_qs);
    }
    ~Fixture() { delete view; }
    QQuickItem* holder() const { return root->property("view").value<QQuickItem*>(); }
    void set(const char* flag, bool value) const { root->setProperty(flag, value); }
    bool flag(const char* name) const { return root->property(name).toBool(); }
    int dismissals(const char* which) const { return root->property(which).toInt(); }
    static bool open(QObject* popup) { return popup->property("visible").toBool(); }
};

} // namespace

class TestPresentation : public QObject {
    Q_OBJECT

private slots:
    // The view leaves its window (a page popped off the stack): its sheet and the sheet's alert
    // are dismissed at once, each once, and that view shows neither again.
    void aPopupGoesWithItsView()
    {
        Fixture f;
        QVERIFY(f.view);
        f.set("sheetShown", true);
        QTRY_VERIFY(Fixture::open(f.sheet));
        f.set("alertShown", true);
        QTRY_VERIFY(Fixture::open(f.alert));

        f.view->setParentItem(nullptr);  // synchronously, as a reveal takes a page away
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        QCOMPARE(f.dismissals("alertDismissals"), 1);
        QVERIFY(!f.flag("sheetShown"));
        QTRY_VERIFY(!Fixture::open(f.sheet));
        QTRY_VERIFY(!Fixture::open(f.alert));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);  // closing said nothing more

        // The flag raised again, for another view: this one stays shut.
        f.set("sheetShown", true);
        QTest::qWait(20);
        QVERIFY(!Fixture::open(f.sheet));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
    }

    // An alert shows only while its sheet does: asked for before, it opens with the sheet; the
    // sheet closed by its user takes the alert along.
    void anAlertFollowsItsSheet()
    {
        Fixture f;
        QVERIFY(f.view);
        f.set("alertShown", true);
        QTest::qWait(20);
        QVERIFY(!Fixture::open(f.alert));
        QCOMPARE(f.dismissals("alertDismissals"), 0);

        f.set("sheetShown", true);
        QTRY_VERIFY(Fixture::open(f.sheet));
        QTRY_VERIFY(Fixture::open(f.alert));

        QMetaObject::invokeMethod(f.sheet, "close");  // as Escape or a button would
        QTRY_VERIFY(!Fixture::open(f.alert));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        QCOMPARE(f.dismissals("alertDismissals"), 1);
        QVERIFY(!f.flag("alertShown"));
    }

    // A view made before it stands in a window shows its sheet once it does.
    void aViewShowsItsSheetOnceItStands()
    {
        Fixture f(/*standing*/ false);
        QVERIFY(f.view);
        f.set("sheetShown", true);
        QTest::qWait(20);
        QVERIFY(!Fixture::open(f.sheet));
        QCOMPARE(f.dismissals("sheetDismissals"), 0);
        f.view->setParentItem(f.holder());
        QTRY_VERIFY(Fixture::open(f.sheet));
    }
};

QTEST_MAIN(TestPresentation)
#include "tst_Presentation.moc"
