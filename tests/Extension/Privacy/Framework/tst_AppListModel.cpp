// The app list model: a new list arrives as removals, moves, insertions and replacements, never
// as a reset, and the model ends up showing exactly the new list.

#include "MachineLayout.h"

#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

class TestAppListModel : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<ApplicationItem>> owned;

    ApplicationItem* make(const QString& name)
    {
        owned.push_back(std::make_unique<ApplicationItem>(MachineLayout::app(name), name, false, false,
                                                          PrivacyItem::RowValues{}));
        return owned.back().get();
    }

private slots:
    void followsByDifference()
    {
        AppListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QList<ApplicationItem*> rows;
        for (const QString& name : {u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs})
            rows.append(make(name));
        model.setRows(rows);
        QCOMPARE(model.rows(), rows);
        QCOMPARE(inserted.count(), 1);  // one run

        // Same list again: nothing at all.
        inserted.clear();
        model.setRows(rows);
        QCOMPARE(inserted.count() + removed.count() + moved.count() + changed.count(), 0);

        // B goes, F comes after A, E moves to the front, D is a new object for the same app.
        ApplicationItem* f = make(u"F"_qs);
        ApplicationItem* d2 = make(u"D"_qs);
        const QList<ApplicationItem*> next{rows[4], rows[0], f, rows[2], d2};
        model.setRows(next);
        QCOMPARE(model.rows(), next);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);

        // A row listed twice is shown once.
        model.setRows({rows[0], rows[0], f});
        QCOMPARE(model.rows(), (QList<ApplicationItem*>{rows[0], f}));

        // Two rows of one app: the first is shown, in its place, whether the list was empty or not.
        ApplicationItem* a2 = make(u"A"_qs);
        model.setRows({f, a2, rows[0]});
        QCOMPARE(model.rows(), (QList<ApplicationItem*>{f, a2}));
        AppListModel empty;
        empty.setRows({f, a2, rows[0]});
        QCOMPARE(empty.rows(), model.rows());
    }

    // Random lists: the model always ends up equal to the list it was given.
    void randomLists()
    {
        AppListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ApplicationItem*> pool;
        for (int i = 0; i < 30; ++i)
            pool.append(make(u"App %1"_qs.arg(i)));
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            QList<ApplicationItem*> list = pool;
            std::shuffle(list.begin(), list.end(), random);
            list.resize(random.bounded(0, 31));
            model.setRows(list);
            QCOMPARE(model.rows(), list);
        }
    }
};

QTEST_MAIN(TestAppListModel)
#include "tst_AppListModel.moc"
