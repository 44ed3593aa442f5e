// The security section as shown: the visible rows in order with their status texts, rows that
// come and go with the accessory settings, and what choosing a row does.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "RecordingHost.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "MainList/MainSettingsListModel.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "SentivaModel.h"

#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

const QStringList kRows{u"Ostrem_Navigator"_qs, u"Accessories_Navigator"_qs, u"Bastra Mode_Navigator"_qs,
                        u"Ferrolet_Navigator"_qs};

// The section of a demo machine on screen, with the Ferrolet flag as given.
struct SectionFixture {
    explicit SectionFixture(bool ferrolet)
    {
        machine.platform().featureFlags().setEnabled(u"Updrell"_qs, u"Ferrolet"_qs, ferrolet);
        model = std::make_unique<Sentiva::Model>();
        model->setSettingsHost(&host);
        security = std::make_unique<TestSecurityItems>(model.get());
        list = std::make_unique<MainSettingsListModel>(model.get());
        list->setSecurityItemsManager(&security->manager);
        view.load(u"Extension/Security/SecurityMainSection.qml"_qs, {{u"list"_qs, QVariant::fromValue<QObject*>(list.get())}});
    }

    // The names of the rows on screen, top to bottom.
    QStringList shownRows() const
    {
        QList<QQuickItem*> rows;
        for (const QString& name : kRows)
            if (QQuickItem* row = view.find(name); row && row->isVisible())
                rows.append(row);
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QStringList names;
        for (QQuickItem* row : rows)
            names.append(row->objectName());
        return names;
    }
    QString text(const QString& name) const
    {
        QQuickItem* item = view.find(name);
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    RecordingHost host;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    std::unique_ptr<MainSettingsListModel> list;
    QmlTestView view;
};

} // namespace

class TestSecurityMainSection : public QObject {
    Q_OBJECT

private slots:
    void visibleRowsInOrder()
    {
        SectionFixture f(true);
        QVERIFY(f.view.root());
        QVERIFY(f.view.find(u"SecurityAppsSection"_qs)->isVisible());  // headed "Security"
        QCOMPARE(f.shownRows(), kRows);
        QTRY_COMPARE(f.text(u"Ostrem_Status"_qs), u"On"_qs);
        QCOMPARE(f.text(u"Accessories_Status"_qs), u"Ask before a new accessory connects"_qs);
        QCOMPARE(f.text(u"Bastra Mode_Status"_qs), QString());
        QCOMPARE(f.text(u"Ferrolet_Status"_qs), QString());

        // Accessory security goes away and comes back while the pane is open; the rows close up.
        QCOMPARE(f.machine.dovractl({u"accessories"_qs, u"unavailable"_qs}), 0);
        QTRY_COMPARE(f.shownRows(), (QStringList{u"Ostrem_Navigator"_qs, u"Bastra Mode_Navigator"_qs, u"Ferrolet_Navigator"_qs}));
        QQuickItem* ostrem = f.view.find(u"Ostrem_Navigator"_qs);
        QTRY_COMPARE(f.view.find(u"Bastra Mode_Navigator"_qs)->y(), ostrem->y() + ostrem->height());
        QCOMPARE(f.machine.dovractl({u"accessories"_qs, u"available"_qs, u"--status"_qs, u"Always ask"_qs}), 0);
        QTRY_COMPARE(f.shownRows(), kRows);
        QCOMPARE(f.text(u"Accessories_Status"_qs), u"Always ask"_qs);
    }

    void ferroletFlagOff()
    {
        SectionFixture f(false);
        QCOMPARE(f.shownRows(), kRows.first(3));
    }

    void choosingARow()
    {
        SectionFixture f(true);
        LogCapture log;
        // Ferrolet switches the host to its extension and pushes nothing.
        QmlTestView::click(f.view.find(u"Ferrolet_Navigator"_qs));
        QCOMPARE(f.host.switches, QStringList{u"com.orvane.Ferrolet-Settings.extension"_qs});
        QVERIFY(!f.model->switchToSubpaneExtensionID());
        QVERIFY(f.model->navigationPath().isEmpty());
        QVERIFY(log.contains(u"Switching to com.orvane.Ferrolet-Settings.extension"_qs, QtInfoMsg));

        // The other rows push their type.
        QmlTestView::click(f.view.find(u"Accessories_Navigator"_qs));
        QCOMPARE(f.model->navigationPath(), QVariantList{QVariant::fromValue(SecurityItemType::inputAccessories)});
        QCOMPARE(f.host.switches.size(), 1);
    }
};

QTEST_MAIN(TestSecurityMainSection)
#include "tst_SecurityMainSection.moc"
