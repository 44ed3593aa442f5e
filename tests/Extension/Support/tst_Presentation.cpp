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

struct Fixture {
    QmlTestView view;
    QQuickItem* root = nullptr;

    Fixture() { root = view.loadInline(kView); }
    QObject* popup(QQuickItem* in, const char* name) const { return in->findChild<QObject*>(QLatin1String(name)); }
    static bool open(QObject* popup) { return popup->property("visible").toBool(); }
    int dismissals(const char* which) const { return root->property(which).toInt(); }
    // A view made where `parent` is, or nowhere (no window).
    QQuickItem* makeView(QQuickItem* parent)
    {
        auto* component = qvariant_cast<QQmlComponent*>(root->property("viewComponent"));
        auto* item = qobject_cast<QQuickItem*>(component->beginCreate(qmlContext(root)));
        item->setParentItem(parent);
        component->completeCreate();
        return item;
    }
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
        QVERIFY(f.root);
        QQuickItem* view = f.makeView(f.root->property("view").value<QQuickItem*>());
        QObject* sheet = f.popup(view, "sheet");
        QObject* alert = f.popup(view, "alert");
        f.root->setProperty("sheetShown", true);
        QTRY_VERIFY(Fixture::open(sheet));
        f.root->setProperty("alertShown", true);
        QTRY_VERIFY(Fixture::open(alert));

        view->setParentItem(nullptr);  // synchronously, as a reveal takes a page away
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        QCOMPARE(f.dismissals("alertDismissals"), 1);
        QVERIFY(!f.root->property("sheetShown").toBool());
        QTRY_VERIFY(!Fixture::open(sheet));
        QTRY_VERIFY(!Fixture::open(alert));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        QCOMPARE(f.dismissals("alertDismissals"), 1);

        // The flag raised again, for another view: this one stays shut.
        f.root->setProperty("sheetShown", true);
        QTest::qWait(20);
        QVERIFY(!Fixture::open(sheet));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        delete view;
    }

    // An alert shows only while its sheet does: asked for before, it opens with the sheet; the
    // sheet closed by its user takes the alert along.
    void anAlertFollowsItsSheet()
    {
        Fixture f;
        QVERIFY(f.root);
        QQuickItem* view = f.makeView(f.root->property("view").value<QQuickItem*>());
        QObject* sheet = f.popup(view, "sheet");
        QObject* alert = f.popup(view, "alert");
        f.root->setProperty("alertShown", true);
        QTest::qWait(20);
        QVERIFY(!Fixture::open(alert));
        QCOMPARE(f.dismissals("alertDismissals"), 0);

        f.root->setProperty("sheetShown", true);
        QTRY_VERIFY(Fixture::open(sheet));
        QTRY_VERIFY(Fixture::open(alert));

        QMetaObject::invokeMethod(sheet, "close");  // as Escape or a button would
        QTRY_VERIFY(!Fixture::open(alert));
        QCOMPARE(f.dismissals("sheetDismissals"), 1);
        QCOMPARE(f.dismissals("alertDismissals"), 1);
        QVERIFY(!f.root->property("alertShown").toBool());
        delete view;
    }

    // A view made before it stands in a window shows its sheet once it does.
    void aViewShowsItsSheetOnceItStands()
    {
        Fixture f;
        QVERIFY(f.root);
        f.root->setProperty("sheetShown", true);
        QQuickItem* view = f.makeView(nullptr);
        QObject* sheet = f.popup(view, "sheet");
        QTest::qWait(20);
        QVERIFY(!Fixture::open(sheet));
        QCOMPARE(f.dismissals("sheetDismissals"), 0);
        view->setParentItem(f.root->property("view").value<QQuickItem*>());
        QTRY_VERIFY(Fixture::open(sheet));
        delete view;
    }
};

QTEST_MAIN(TestPresentation)
#include "tst_Presentation.moc"
