// The consent service page offscreen: its states, the editable list with selection, the
// accessory bar and the drop outline, a switch that writes through to the database, and the
// extra views of a service.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Support/AlertManager.h"
#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

// A service with a warning and a view after the list, both plain texts.
class ServiceWithViews : public KonsaService {
public:
    // The last two flags match editable and sectionLayout as service() below passes them, so both
    // are false here and the page is the read-only, unsectioned one.
    ServiceWithViews(const QString& konsaID, const QUrl& warning, const QUrl& trailing)
        : KonsaService(konsaID, u"MEDIA_LIBRARY"_qs, IconSource::none(), false, false, QStringList{u"Privacy_X"_qs},
                       false, false, false)
        , m_warning(warning)
        , m_trailing(trailing)
    {
    }
    ServiceContentView warningView() const override { return {m_warning, nullptr}; }
    ServiceContentView trailingView() const override { return {m_trailing, nullptr}; }

private:
    QUrl m_warning;
    QUrl m_trailing;
};

// The variant holds the bare pointer and takes no ownership. Each test therefore declares its
// service before its view, so that the view is destroyed first.
QVariantMap with(QObject* model)
{
    return {{u"model"_qs, QVariant::fromValue(model)}};
}

// Accepts null, so a find() that has no result yet can be polled with QTRY_VERIFY. isVisible()
// also covers hidden parents, and the width test rejects an item that is visible but laid out at
// zero size.
bool shown(QQuickItem* item)
{
    return item && item->isVisible() && item->width() > 0;
}

} // namespace

// All tests share one machine, so records and installed apps stay from one test to the next. Each
// test that stores records therefore uses a service ID of its own; a new test that reused one
// would start with foreign rows. sectionLayout() shares its ID with a later test, but stores
// nothing.
class TestKonsaServiceView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Borrowed from machine: set in initTestCase() and valid until cleanupTestCase().
    Simulated::SimulatedKonsaService* konsa = nullptr;
    QTemporaryDir views;

    // Writes straight to the simulated database, past the page and its service, so a row that
    // appears afterwards shows that the page follows the store. A failing QCOMPARE returns from
    // this helper alone: the test is marked failed, but its next lines still run.
    void putPath(const QString& service, const QString& path, int value, bool managed = false)
    {
        QCOMPARE(konsa->put(Stored::make(service, {path, Platform::kKonsaIdentityPath}, value, managed)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    QString install(const QString& bundleID, const QString& name)
    {
        return machine->platform().workspace().installApplication(bundleID, name);
    }
    // Varies just the two properties that change the page's layout.
    std::unique_ptr<KonsaService> service(const QString& konsaID, bool editable, bool sectionLayout = false)
    {
        auto made = std::make_unique<KonsaService>(konsaID, u"MEDIA_LIBRARY"_qs, PrivacyService::IconSource::none(), false,
                                                   false, QStringList{u"Privacy_X"_qs}, false, editable, sectionLayout);
        return made;
    }
    // Writes a one-label QML file and returns its URL. The name serves twice: "trailingText" gives
    // trailingText.qml and the objectName that view.find() looks up. The text goes into a QML
    // string unescaped, so it must not contain a double quote or a backslash. The file is closed
    // when the function returns, so its content is written out before a view loads it.
    QUrl textView(const QString& name, const QString& text)
    {
        const QString path = views.filePath(name + u".qml"_qs);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("import QtQuick.Controls\nLabel { property var model; objectName: \"%1\"; text: \"%2\" }\n")
                       .arg(name, text)
                       .toUtf8());
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        // The services load asynchronously, so the event loop has to run until they are there; the
        // tests start after that.
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }
    void cleanupTestCase() { machine.reset(); }

    // Without add and delete: the empty text alone, then the summary and a row.
    void readOnlyStates()
    {
        auto media = service(kKonsaServiceSarvine, false);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(media.get())));
        // Waiting here first gives the absence checks below their meaning: a page that is not
        // built yet would pass them too.
        QTRY_VERIFY(view.find(u"emptyAppList"_qs));
        QCOMPARE(view.find(u"emptyAppList"_qs)->property("text").toString(),
                 u"No app has asked to use your media and music library yet."_qs);
        // On the read-only page these items do not exist at all, whereas the editable page keeps
        // some of its unused items and hides them.
        QVERIFY(!view.find(u"summary"_qs));
        QVERIFY(!view.find(u"appList"_qs));

        const QString path = install(u"com.sarvine.client"_qs, u"Sarvine Client"_qs);
        // The record is stored while the page is open, so the row and the summary have to come
        // from a live update, not from loading.
        putPath(kKonsaServiceSarvine, path, Platform::kKonsaAuthorizationFull);
        QTRY_VERIFY(view.find(u"Sarvine Client_Toggle"_qs));
        QVERIFY(!view.find(u"emptyAppList"_qs));
        QVERIFY(shown(view.find(u"summary"_qs)));
        QVERIFY(!view.find(u"addButton"_qs));
        QVERIFY(view.find(u"Sarvine Client_Toggle"_qs)->property("checked").toBool());
    }

    // The switch on the page writes; the page shows the stored state after the change.
    void switchWritesThroughThePage()
    {
        // An executable that is no bundle: its consent is written by path.
        QDir().mkpath(machine->path() + u"/tools"_qs);
        // The last part of the path is the name shown, hence "Paged_Toggle" below.
        const QString path = machine->path() + u"/tools/Paged"_qs;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        putPath(kKonsaServiceAudioCapture, path, Platform::kKonsaAuthorizationFull);
        auto capture = service(kKonsaServiceAudioCapture, false);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(capture.get())));
        QQuickItem* toggle = nullptr;
        // The assignment inside the macro keeps the item found by the last poll, so it need not be
        // looked up again for the click.
        QTRY_VERIFY((toggle = view.find(u"Paged_Toggle"_qs)));
        QmlTestView::click(toggle);
        // No other test stores records for this service, so index 0 is the record put above, which
        // goes from full to none.
        QTRY_COMPARE(konsa->allRecords(kKonsaServiceAudioCapture).value(0)->authorizationValue,
                     int(Platform::kKonsaAuthorizationNone));
        // The toggle is looked up afresh instead of reusing the pointer from before the click, as
        // the row may have been rebuilt after the write.
        QTRY_VERIFY(view.find(u"Paged_Toggle"_qs) && !view.find(u"Paged_Toggle"_qs)->property("checked").toBool());

        // A write the database refuses puts the switch back.
        QTRY_VERIFY(!capture->appList().value(0)->processing());
        LogCapture log;
        // One refused write is enough because this row has no bundle. For a bundled app the first
        // refusal would hit the bundle write and the fallback to the path would still succeed. The
        // wait above keeps the refusal from meeting the first click's write.
        konsa->failNextWrite();
        QmlTestView::click(view.find(u"Paged_Toggle"_qs));
        // The switch was off before the click and must be off after it, so its state alone proves
        // nothing. The log line shows that the write was really tried and refused.
        QTRY_VERIFY(log.contains(u"KonsaAccessSetForPath failed (%1)"_qs.arg(path)));
        QTRY_VERIFY(!capture->appList().value(0)->processing());
        QVERIFY(!view.find(u"Paged_Toggle"_qs)->property("checked").toBool());
    }

    // With add and delete and no apps: summary, "No Items", both buttons, Remove disabled.
    // Managed rows are not selectable; selecting a removable row enables Remove.
    void editableList()
    {
        auto files = service(kKonsaServiceSystemPolicyNetworkVolumes, true);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(files.get())));
        QTRY_VERIFY(shown(view.find(u"noItems"_qs)));
        QCOMPARE(view.find(u"noItems"_qs)->property("text").toString(), u"No Items"_qs);
        QVERIFY(shown(view.find(u"summary"_qs)));
        QVERIFY(shown(view.find(u"addButton"_qs)));
        // Nothing is selected yet, so Remove exists but is disabled.
        QVERIFY(!view.find(u"removeButton"_qs)->isEnabled());
        QVERIFY(!view.find(u"sectionHeader"_qs)->isVisible());

        const QString free = install(u"com.volumes.free"_qs, u"Free"_qs);
        const QString managed = install(u"com.volumes.managed"_qs, u"Managed"_qs);
        putPath(kKonsaServiceSystemPolicyNetworkVolumes, free, Platform::kKonsaAuthorizationFull);
        putPath(kKonsaServiceSystemPolicyNetworkVolumes, managed, Platform::kKonsaAuthorizationFull, true);
        // Both rows are awaited, since the two records are stored one after the other and may show
        // up separately.
        QTRY_VERIFY(view.find(u"Managed_Row"_qs) && view.find(u"Free_Row"_qs));
        QVERIFY(!view.find(u"noItems"_qs)->isVisible());

        QmlTestView::clickAt(view.find(u"Managed_Row"_qs), QPointF(200, 10));
        // Checked without waiting, so selection has to be settled within the click itself.
        QVERIFY(files->selection().isEmpty());
        QVERIFY(!view.find(u"removeButton"_qs)->isEnabled());
        QmlTestView::clickAt(view.find(u"Free_Row"_qs), QPointF(200, 10));
        // The selection holds the paths of the rows, not their names or bundle IDs.
        QCOMPARE(files->selection(), QSet<QString>{free});
        QTRY_VERIFY(view.find(u"removeButton"_qs)->isEnabled());

        QmlTestView::click(view.find(u"removeButton"_qs));
        QTRY_VERIFY(!view.find(u"Free_Row"_qs));
        // The managed record was not selected, so removing must leave it in place.
        QVERIFY(view.find(u"Managed_Row"_qs));

        // The outline is drawn exactly while a drag is over the list.
        QVERIFY(!view.find(u"dragBorder"_qs)->isVisible());
        // Sets the property directly; no drag event is sent, so this covers the drawing and not
        // the drop handling.
        files->setShowDragOutline(true);
        QVERIFY(view.find(u"dragBorder"_qs)->isVisible());
        QCOMPARE(view.find(u"dragBorder"_qs)->property("lineWidth").toReal(), 2.0);
        QCOMPARE(view.find(u"dragBorder"_qs)->opacity(), 0.5);
        files->setShowDragOutline(false);
        QVERIFY(!view.find(u"dragBorder"_qs)->isVisible());
    }

    // Laid out as a section: header and summary above the list.
    void sectionLayout()
    {
        auto section = service(kKonsaServiceSystemPolicyRemovableVolumes, true, true);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(section.get())));
        QTRY_VERIFY(shown(view.find(u"sectionHeader"_qs)));
        QVERIFY(shown(view.find(u"sectionSummary"_qs)));
        // In this layout sectionSummary takes the place of the plain summary, so the text is not
        // shown twice.
        QVERIFY(!view.find(u"summary"_qs));
    }

    void embeddedListFitsItsRows_data()
    {
        QTest::addColumn<bool>("sectionLayout");
        QTest::newRow("a section") << true;
        QTest::newRow("a page embedded at its own height") << false;
    }
    // An editable list that another page embeds (a section; the developer tools' list) is as tall
    // as its rows and the accessory bar, however many rows it has: the holder scrolls.
    void embeddedListFitsItsRows()
    {
        QFETCH(bool, sectionLayout);
        // Each data row needs its own service: with a shared one, the twelve apps stored by the
        // first row would already be listed when the second starts with two.
        const QString id = sectionLayout ? kKonsaServiceSystemPolicyRemovableVolumes : kKonsaServiceDeveloperTool;
        auto embedded = service(id, true, sectionLayout);
        for (int i = 0; i < 2; ++i)
            putPath(id, install(u"com.fit.app%1"_qs.arg(i), u"Fit %1"_qs.arg(i)), Platform::kKonsaAuthorizationFull);
        QmlTestView view;
        // The holder gives the page a width but no height, so the height comes from implicitHeight
        // alone. A page that counted its rows or its bar wrongly would cut something off or leave
        // a gap.
        QVERIFY(view.loadInline(R"(
import QtQuick
import QtQuick.Layouts
import Sentiva
Item {
    id: holder
    required property QtObject model
    ColumnLayout {
        width: holder.width
        KonsaServiceView {
            model: holder.model
            embedded: true
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
    }
}
)", with(embedded.get())));
        // Every row drawn, the bar right under the last, all of it inside the view.
        const auto fits = [&](int rows) {
            QQuickItem* page = view.find(u"KonsaServiceView"_qs);
            // Names count from 0, so fits(12) looks for "Fit 11_Row" and expects it at the very
            // bottom. That needs Fit 11 to be listed after Fit 2 and Fit 9, which plain text order
            // would not give.
            QQuickItem* last = view.find(u"Fit %1_Row"_qs.arg(rows - 1));
            QQuickItem* add = view.find(u"addButton"_qs);
            if (!page || !last || !shown(last) || !add)
                return false;
            // The bar is found as the grandparent of the add button, so this line depends on how
            // the buttons are nested in the QML.
            QQuickItem* bar = add->parentItem()->parentItem();
            // The row and the bar have different parents, so their edges are compared in scene
            // coordinates. Half a pixel of rounding is allowed: a row ending at 80.0 fits a bar
            // starting at 80.4, but not one at 80.6.
            const qreal lastBottom = last->mapToScene({0, last->height()}).y();
            const qreal barTop = bar->mapToScene({0, 0}).y();
            const qreal barBottom = barTop + bar->height();
            return qAbs(barTop - lastBottom) < 0.5 && barBottom <= page->mapToScene({0, page->height()}).y() + 0.5;
        };
        QTRY_VERIFY(fits(2));
        // Ten more apps, numbers 2 to 11, arrive while the page is open, so the height has to grow
        // with the list and not just be right at load.
        for (int i = 2; i < 12; ++i)
            putPath(id, install(u"com.fit.app%1"_qs.arg(i), u"Fit %1"_qs.arg(i)), Platform::kKonsaAuthorizationFull);
        QTRY_VERIFY(fits(12));
    }

    // The warning is shown only while showWarning is true; the trailing view always.
    void extraViews()
    {
        ServiceWithViews withViews(kKonsaServiceWattloGuidance, textView(u"warningText"_qs, u"Careful"_qs),
                                   textView(u"trailingText"_qs, u"More"_qs));
        const QString path = install(u"com.views.app"_qs, u"Viewed"_qs);
        putPath(kKonsaServiceWattloGuidance, path, Platform::kKonsaAuthorizationFull);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(&withViews)));
        QTRY_VERIFY(view.find(u"Viewed_Toggle"_qs));
        QTRY_VERIFY(view.find(u"trailingText"_qs));
        // The trailing view is already there at this point, so the missing warning is not merely
        // late. It also shows that showWarning starts out false.
        QVERIFY(!view.find(u"warningText"_qs));
        withViews.setShowWarning(true);
        QTRY_VERIFY(view.find(u"warningText"_qs));
        withViews.setShowWarning(false);
        QTRY_VERIFY(!view.find(u"warningText"_qs));
    }

    // The open panel a page shows: it lists the apps folder; choosing enables the apps.
    void openPanelOnThePage()
    {
        install(u"com.panel.one"_qs, u"Panel One"_qs);
        const QString two = install(u"com.panel.two"_qs, u"Panel Two"_qs);
        auto editable = service(kKonsaServiceMicrophone, true);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, with(editable.get())));
        QTRY_VERIFY(shown(view.find(u"addButton"_qs)));
        QmlTestView::click(view.find(u"addButton"_qs));
        auto& panel = OpenPanelPresenter::shared();
        QTRY_VERIFY(panel.presenting());
        QTRY_VERIFY(!panel.entries().isEmpty());
        QStringList offered;
        // Each entry is a map; its "name" is the text offered to the user.
        for (const QVariant& entry : panel.entries())
            offered.append(entry.toMap().value(u"name"_qs).toString());
        // Checks for the one name instead of the whole list, because apps installed by earlier
        // tests are still in the folder.
        QVERIFY(offered.contains(u"Panel Two"_qs));
        // Takes paths, as install() returns them. The test stores no record itself, so the row
        // awaited next can come only from this choice.
        panel.choose({two});
        QTRY_VERIFY(view.find(u"Panel Two_Row"_qs));
        QVERIFY(!panel.presenting());
    }
};

// The Q_OBJECT class is defined in this cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestKonsaServiceView)
#include "tst_KonsaServiceView.moc"
