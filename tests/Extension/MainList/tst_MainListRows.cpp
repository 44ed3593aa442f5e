// Every row of the main list, clicked as a person clicks it: the rows shown and their order, each
// row's page with its title and a first control that can be used, no script error on the way, and
// Back to the list.

#include "QmlTestView.h"
#include "RecordingHost.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Export/JSONDataExportButton.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"
#include "SentivaModel.h"

#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

enum class Region { elsewhere, KH };

const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
constexpr int kPasswordCheck = 60000;

// The demo machine, with the privacy layout's flag and the region set before the pane is made
// (the list reads the region once), and the list on screen.
struct Rows {
    Rows(bool vyndo, Region region, const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        if (prepare)
            prepare(machine.platform());
        machine.platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"Vyndo"_qs, vyndo);
        if (region == Region::KH) {
            for (const QStringList& args : {QStringList{u"flag"_qs, u"set"_qs, u"Locavo"_qs, u"Orlavi"_qs, u"on"_qs},
                                            QStringList{u"device"_qs, u"set"_qs, u"RegionCode"_qs, u"KH"_qs},
                                            QStringList{u"location"_qs, u"recorder"_qs, u"set"_qs, u"180"_qs}}) {
                if (machine.dovractl(args) != 0)
                    qFatal("dovractl %s failed", qPrintable(args.join(u' ')));
            }
        }
        model = std::make_unique<Sentiva::Model>();
        model->setSettingsHost(&host);
        security = std::make_unique<TestSecurityItems>(model->bastraMode());
        view.loadMainList(model.get(), &security->manager, QSize(720, 820));
    }
    ~Rows() { view.root() ? void(view.root()->setVisible(false)) : void(); }

    bool loaded() const
    {
        return model->privacyProvider()->didLoadKonsaServices() && view.find(u"AdvancedButton"_qs)
               && PendingLoads::shared().settled();
    }
    QQuickItem* stack() const { return view.find(u"NavigationStack"_qs); }
    int depth() const { return stack()->property("depth").toInt(); }
    QString title() const { return view.find(u"NavigationTitle"_qs)->property("text").toString(); }

    // The rows the form shows, top to bottom, the footer's button last.
    QList<QQuickItem*> shownRows() const
    {
        QList<QQuickItem*> rows;
        collectRows(view.find(u"MainSettingsContent"_qs), rows);
        return rows;
    }
    static void collectRows(QQuickItem* item, QList<QQuickItem*>& rows)
    {
        if (!item->isVisible())
            return;
        if (item->objectName().endsWith(u"_Navigator"_qs) || item->objectName() == u"AdvancedButton"_qs)
            rows.append(item);
        for (QQuickItem* child : item->childItems())
            collectRows(child, rows);
    }
    // Scrolls the form until the row is on screen, and waits as a person does until the scroll
    // bar that came with the move has faded out again.
    bool scrollTo(QQuickItem* row) const
    {
        QQuickItem* form = view.find(u"MainSettingsForm"_qs);
        QQuickItem* content = view.find(u"MainSettingsContent"_qs);
        const qreal y = row->mapToItem(content, QPointF()).y() + content->y();
        const qreal most = qMax(0.0, form->property("contentHeight").toReal() - form->height());
        form->setProperty("contentY", qBound(0.0, y - form->height() / 3, most));
        QQuickItem* bar = nullptr;
        for (QQuickItem* child : form->childItems())
            bar = child->inherits("QQuickScrollBar") ? child : bar;
        if (!bar)
            return true;
        // Its fade: inactive, and the opacity holding still over a frame or two.
        qreal last = -1;
        return QTest::qWaitFor([&] {
            const qreal now = bar->opacity();
            const bool still = !bar->property("active").toBool() && now == last;
            last = now;
            if (!still)
                QTest::qWait(40);
            return still;
        });
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    RecordingHost host;  // no row of the demo machine switches to another extension
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
};

// The first control of a page that takes input, depth first: a button, switch, picker or field
// that is drawn and enabled (a row a profile manages is shown disabled, on purpose).
QQuickItem* firstControl(QQuickItem* item)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")
                         || item->inherits("QQuickTextInput") || item->inherits("QQuickSpinBox");
    if (control && item->width() > 0 && item->height() > 0)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstControl(child))
            return found;
    }
    return nullptr;
}

// A control a person can use: a picker shows its choice among its choices.
bool usable(const QQuickItem* control)
{
    if (control->inherits("QQuickComboBox"))
        return control->property("count").toInt() > 0 && !control->property("displayText").toString().isEmpty();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Region)

class TestMainListRows : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AlertManager::shared().resetForTesting(); }

    void everyRowOpensItsPage_data()
    {
        QTest::addColumn<bool>("vyndo");
        QTest::addColumn<Region>("region");
        QTest::addColumn<QStringList>("order");  // the rows the form shows, top to bottom
        // The privacy services: flag on, the location section, the subtitled section and the
        // other services, both of the latter by name; flag off, one section in the service
        // list's order. Then sensitive content, blocked contacts, analysis, the reports, the
        // location-access report in the region KH, the security rows and the footer's button.
        const auto rows = [](const QStringList& names) {
            QStringList out;
            for (const QString& name : names)
                out.append(name + u"_Navigator"_qs);
            return out;
        };
        const QStringList flagOn = rows({u"Location Services"_qs, u"Calendars"_qs, u"Files & Folders"_qs,
                                         u"Media & Music"_qs, u"Photos"_qs, u"Accessibility"_qs, u"Automation"_qs,
                                         u"Camera"_qs, u"Developer Tools"_qs, u"Full Disk Access"_qs,
                                         u"Local Network"_qs, u"Microphone"_qs, u"Pasteboard"_qs,
                                         u"Screen & System Audio Recording"_qs});
        const QStringList flagOff = rows({u"Location Services"_qs, u"Camera"_qs, u"Microphone"_qs,
                                          u"Screen & System Audio Recording"_qs, u"Accessibility"_qs,
                                          u"Files & Folders"_qs, u"Full Disk Access"_qs, u"Automation"_qs,
                                          u"Developer Tools"_qs, u"Photos"_qs, u"Calendars"_qs, u"Pasteboard"_qs,
                                          u"Media & Music"_qs, u"Local Network"_qs});
        const QStringList others = rows({u"Sensitive Content Warning"_qs, u"Blocked Contacts"_qs,
                                         u"Analytics & Improvements"_qs, u"Advertising"_qs,
                                         u"Intelligence Report"_qs, u"Nimbra Search Report"_qs});
        const QStringList security = rows({u"Ostrem"_qs, u"Accessories"_qs, u"Bastra Mode"_qs}) + QStringList{u"AdvancedButton"_qs};
        QTest::newRow("flag on") << true << Region::elsewhere << flagOn + others + security;
        QTest::newRow("flag off") << false << Region::elsewhere << flagOff + others + security;
        QTest::newRow("flag on, region KH")
            << true << Region::KH << flagOn + others + rows({u"Location Access Report"_qs}) + security;
        QTest::newRow("flag off, region KH")
            << false << Region::KH << flagOff + others + rows({u"Location Access Report"_qs}) + security;
    }

    void everyRowOpensItsPage()
    {
        QFETCH(bool, vyndo);
        QFETCH(Region, region);
        QFETCH(QStringList, order);
        Rows f(vyndo, region);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);

        const QList<QQuickItem*> rows = f.shownRows();
        QStringList shown;
        for (const QQuickItem* row : rows)
            shown.append(row->objectName());
        QCOMPARE(shown, order);

        for (QQuickItem* row : rows) {
            const QString name = row->objectName();
            QVERIFY(f.scrollTo(row));
            if (name == u"AdvancedButton"_qs) {
                QmlTestView::click(row);
                QQuickItem* done = nullptr;
                QTRY_VERIFY((done = f.view.find(u"AdvancedSheetDone"_qs)) && done->isVisible());
                QVERIFY(usable(done));
                QmlTestView::click(done);
                QTRY_VERIFY(!f.model->showAdvancedSheet());
                continue;
            }
            if (!row->isEnabled())  // a row the platform turned off (sensitive content) opens nothing
                continue;
            // The report page asks for the owner once it is shown; the owner says no here.
            f.machine.platform().prompts().cancelNextPrompt();
            const QString label = row->property("text").toString();
            QmlTestView::click(row);
            QTRY_COMPARE_WITH_TIMEOUT(f.depth(), 2, 10000);
            QCOMPARE(f.title(), label);
            QQuickItem* page = f.stack()->property("currentItem").value<QQuickItem*>();
            QVERIFY2(page, qPrintable(name));
            QQuickItem* control = nullptr;
            QTRY_VERIFY2((control = firstControl(page)) && usable(control),
                         qPrintable(name + u": "_qs + (control ? control->objectName() + QString::fromLatin1(control->metaObject()->className()) : QString())));

            QmlTestView::click(f.view.find(u"BackButton"_qs));
            QTRY_COMPARE(f.depth(), 1);
            QVERIFY(f.model->navigationPath().isEmpty());
        }
        QCOMPARE(f.host.switches, QStringList());
    }

    // The report's export button lives with its service, longer than the page: the page taken away
    // by a reveal while the save dialog is up answers the export as cancelled, and the button
    // works again.
    void exportAnsweredWhenItsPageGoes()
    {
        Rows f(true, Region::KH, [](Simulated::SimulatedPlatform& p) {
            QString error;
            QVERIFY2(p.directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
                         && p.deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs),
                     qPrintable(error));
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        LocationAccessReportService* report = f.model->privacyProvider()->locationAccessReport();
        QQuickItem* row = f.view.find(report->name() + u"_Navigator"_qs);
        QVERIFY(row && row->isVisible());
        QVERIFY(f.scrollTo(row));
        f.machine.platform().prompts().answerNextPrompt(QString(), kOwnerPassword);
        QmlTestView::click(row);
        QQuickItem* exportButton = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((exportButton = f.view.find(u"ExportButton"_qs)) && exportButton->isEnabled(),
                                 kPasswordCheck);
        QmlTestView::click(exportButton);
        QObject* dialog = f.view.root()->findChild<QObject*>(u"ExportFileDialog"_qs);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(report->exportButton()->busy());

        f.model->revealElement(u"Privacy_Camera"_qs);
        QTRY_COMPARE(f.title(), u"Camera"_qs);
        QTRY_VERIFY(!report->exportButton()->busy());
        QVERIFY(!report->exportButton()->presenter()->property("active").toBool());
    }
};

QTEST_MAIN(TestMainListRows)
#include "tst_MainListRows.moc"
