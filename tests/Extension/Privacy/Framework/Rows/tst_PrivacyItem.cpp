// The row model: the switch and picker with their in-flight guard, equality and ordering.

#include "LogCapture.h"
#include "MachineLayout.h"

#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/Framework/Rows/PrivacyItem.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Builds a row on the heap with an empty icon address. The owning pointer lets a test destroy the
// row in the middle of a change, and lets the ordering test move rows about in a vector although
// the row itself is a QObject and can't be copied.
std::unique_ptr<PrivacyItem> row(const QString& name, PrivacyItem::RowValues values = {})
{
    return std::make_unique<PrivacyItem>(name, QUrl(), values);
}

// Records each callback call and keeps its completion for the test to run.
struct Calls {
    QList<bool> actions;
    QList<PrivacyStateValue> changes;
    // Shared by both callbacks in the order they ran, so takeFirst() gives the oldest change still
    // open, whether it came from the switch or the picker.
    QList<PrivacyItem::Completion> completions;

    // Both lambdas capture this, so the object must stay where it is and still exist whenever the
    // row hands on a change. Neither runs its completion, which leaves the change in flight until
    // the test ends it.
    void install(PrivacyItem& item)
    {
        item.setOnAction([this](bool enabled, PrivacyItem::Completion done) {
            actions.append(enabled);
            completions.append(std::move(done));
        });
        item.setOnPrivacyChange([this](PrivacyStateValue state, PrivacyItem::Completion done) {
            changes.append(state);
            completions.append(std::move(done));
        });
    }
};
} // namespace

class TestPrivacyItem : public QObject {
    Q_OBJECT

private slots:
    // Walks the guard through a full round: an equal value is dropped before the callback, a new
    // one is stored, signalled once and handed on, a further one is refused, and running the
    // completion opens the switch again. In numbers, four calls to setEnabled() lead to two
    // actions, true and then false.
    void switchHandsOneChangeAtATime()
    {
        auto item = row(u"Camera App"_qs);
        Calls calls;
        calls.install(*item);
        QSignalSpy changed(item.get(), &PrivacyItem::enabledChanged);

        item->setEnabled(false);  // the value it has
        QVERIFY(calls.actions.isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!item->processing());

        item->setEnabled(true);
        QCOMPARE(calls.actions, QList<bool>{true});
        QCOMPARE(changed.count(), 1);
        QVERIFY(item->processing());

        item->setEnabled(false);  // refused while the first is in flight
        QVERIFY(item->_enabled());
        QCOMPARE(calls.actions.size(), 1);

        // Run on the row's own thread, the completion has cleared the in-flight state by the time
        // it returns, so the next line can check it without waiting.
        calls.completions.takeFirst()();
        QVERIFY(!item->processing());
        item->setEnabled(false);
        QCOMPARE(calls.actions, (QList<bool>{true, false}));
        QVERIFY(item->processing());
    }

    // A completion is tied to the change it was made for. Were it just to clear a flag, the second
    // first() would end the change to false that is still open, and the setEnabled(true) after it
    // would be let through as a third action.
    void completionEndsOnlyItsOwnChange()
    {
        auto item = row(u"App"_qs);
        Calls calls;
        calls.install(*item);
        item->setEnabled(true);
        PrivacyItem::Completion first = calls.completions.takeFirst();
        first();
        item->setEnabled(false);
        first();  // a callback that calls its completion twice
        QVERIFY(item->processing());
        item->setEnabled(true);
        QCOMPARE(calls.actions, (QList<bool>{true, false}));
    }

    void completionFromAnotherThread()
    {
        auto item = row(u"App"_qs);
        Calls calls;
        calls.install(*item);
        item->setEnabled(true);
        std::unique_ptr<QThread> thread(QThread::create(calls.completions.takeFirst()));
        thread->start();
        // Joining the thread proves that the completion has returned, not that the row has taken
        // note of it. The check below therefore keeps the event loop running until the row is no
        // longer processing.
        thread->wait();
        QTRY_VERIFY(!item->processing());

        // A completion that arrives after its row is gone does nothing.
        item->setEnabled(false);
        PrivacyItem::Completion late = calls.completions.takeFirst();
        // Destroys the row while its change is open and the test still holds the completion. A
        // completion must therefore cope with a row that no longer exists.
        item.reset();
        late();
    }

    // With no callback installed nobody receives a completion, so the first flip is stored and
    // stays in flight. The second is refused for that reason and the row remains on.
    void rowWithoutActionTakesOneFlip()
    {
        auto item = row(u"App"_qs);
        item->setEnabled(true);
        QVERIFY(item->enabled());
        item->setEnabled(false);
        QVERIFY(item->enabled());
        QVERIFY(item->processing());
    }

    // set_enabled() is the storing path and setEnabled() the asking path. Storing still signals,
    // so views follow, but it opens no change. That makes it fit for putting a value back after a
    // failed write.
    void storingTheSwitchRunsNoAction()
    {
        auto item = row(u"App"_qs);
        Calls calls;
        calls.install(*item);
        QSignalSpy changed(item.get(), &PrivacyItem::enabledChanged);
        item->set_enabled(true);
        QVERIFY(item->enabled());
        QCOMPARE(changed.count(), 1);
        QVERIFY(calls.actions.isEmpty());
        QVERIFY(!item->processing());
    }

    void picker()
    {
        PrivacyItem::RowValues values;
        values.controlType = PrivacyItem::PrivacyControlType::triState;
        values.privacyState = PrivacyStateValue::ask;
        auto item = row(u"App"_qs, values);
        Calls calls;
        calls.install(*item);
        QSignalSpy changed(item.get(), &PrivacyItem::privacyStateChanged);

        item->setPrivacyState(PrivacyStateValue::ask);
        QVERIFY(calls.changes.isEmpty());
        QVERIFY(!item->processing());

        item->setPrivacyState(PrivacyStateValue::denied);
        QCOMPARE(calls.changes, QList<PrivacyStateValue>{PrivacyStateValue::denied});
        // The earlier value is kept beside the new one while the change is open: ask was stored,
        // denied was chosen, so ask is what a caller can return to.
        QCOMPARE(item->privacyStateBeforeChange(), PrivacyStateValue::ask);

        // Neither stored nor handed on while a change is in flight: the picker shows the value in
        // flight again. The switch is refused too.
        item->setPrivacyState(PrivacyStateValue::allowed);
        QCOMPARE(item->privacyState(), PrivacyStateValue::denied);
        // One signal came from storing denied, the other from the refused choice of allowed. The
        // second is sent although the stored value did not move, because a picker that already
        // shows the refused choice needs a reason to read the row again.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(calls.changes.size(), 1);
        item->setEnabled(true);
        QVERIFY(!item->enabled());
        QVERIFY(calls.actions.isEmpty());

        calls.completions.takeFirst()();
        item->storePrivacyState(PrivacyStateValue::denied);  // puts the picker back, no callback
        QCOMPARE(item->privacyState(), PrivacyStateValue::denied);
        QCOMPARE(calls.changes.size(), 1);
        QVERIFY(!item->processing());
    }

    // Switch and picker share one guard. The row starts at ask by default, and the refused choice
    // leaves it there without reaching the change callback.
    void switchChangeBlocksPicker()
    {
        auto item = row(u"App"_qs);
        Calls calls;
        calls.install(*item);
        item->setEnabled(true);
        item->setPrivacyState(PrivacyStateValue::allowed);  // not taken while the switch's change is in flight
        QCOMPARE(item->privacyState(), PrivacyStateValue::ask);
        QVERIFY(calls.changes.isEmpty());
    }

    // The raw values 0 to 2 map to a state, and -1 and 3 lie just outside on either side. Their
    // name column stays empty because it is not compared for an invalid value.
    void stateFromRawValue_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::newRow("-1") << -1 << false << QString();
        QTest::newRow("0") << 0 << true << u"denied"_qs;
        QTest::newRow("1") << 1 << true << u"allowed"_qs;
        QTest::newRow("2") << 2 << true << u"ask"_qs;
        QTest::newRow("3") << 3 << false << QString();
    }

    void stateFromRawValue()
    {
        QFETCH(int, raw);
        QFETCH(bool, valid);
        QFETCH(QString, name);
        const std::optional<PrivacyStateValue> state = privacyStateValueFromRaw(raw);
        QCOMPARE(state.has_value(), valid);
        // An invalid raw value gives an empty optional, which must not be dereferenced.
        if (state)
            QCOMPARE(description(*state), name);
    }

    // Equality looks at the name and the switch but ignores the icon, the white-list and missing
    // marks and the status. Ordering looks at the name alone, so two rows can be unequal while
    // neither comes before the other, as a and c show.
    void equalityAndOrdering()
    {
        PrivacyItem::RowValues other;
        other.whiteListed = true;
        other.missing = true;
        other.status = u"status"_qs;
        const PrivacyItem a(u"Zed"_qs, QUrl(u"image://appicon/a"_qs), {});
        const PrivacyItem b(u"Zed"_qs, QUrl(), other);
        QVERIFY(a == b);

        PrivacyItem::RowValues on;
        on.enabled = true;
        const PrivacyItem c(u"Zed"_qs, QUrl(), on);
        QVERIFY(!(a == c));
        QVERIFY(!(a < c) && !(c < a));

        // Composed and decomposed forms of one name are the same name.
        const PrivacyItem composed(u"Caf\u00e9"_qs, QUrl(), {});
        const PrivacyItem decomposed(u"Cafe\u0301"_qs, QUrl(), {});
        QVERIFY(composed == decomposed);
        QVERIFY(!(composed < decomposed) && !(decomposed < composed));

        std::vector<std::unique_ptr<PrivacyItem>> rows;
        for (const char* name : {"Zed", "alpha", "Beta"})
            rows.push_back(row(QString::fromLatin1(name)));
        std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return *x < *y; });
        QStringList names;
        for (const auto& r : rows)
            names.append(r->name());
        // The operators compare by character code, so capitals come first: B, Z, then a. The sort
        // for display, tested further down, gives a different order.
        QCOMPARE(names, (QStringList{u"Beta"_qs, u"Zed"_qs, u"alpha"_qs}));
        QVERIFY(*rows[0] <= *rows[1] && *rows[2] > *rows[1] && *rows[2] >= *rows[2]);
    }

    // The slot has the same name as the free function it tests, so the call needs the leading ::
    // to get past the member. The function sorts plain pointers, and the vector beside them keeps
    // the rows alive.
    void sortByLocalizedName()
    {
        std::vector<std::unique_ptr<ApplicationItem>> owned;
        QList<ApplicationItem*> items;
        for (const char* name : {"Zed", "app 10", "alpha", "App 9", "Beta", "ALPHA"}) {
            owned.push_back(std::make_unique<ApplicationItem>(MachineLayout::app(u"x"_qs), QString::fromLatin1(name),
                                                              false, false, PrivacyItem::RowValues{}));
            items.append(owned.back().get());
        }
        ::sortByLocalizedName(items);
        QStringList names;
        for (const ApplicationItem* item : items)
            names.append(item->name());
        // Case-insensitive, digits by value, equal names in their old order.
        QCOMPARE(names, (QStringList{u"alpha"_qs, u"ALPHA"_qs, u"App 9"_qs, u"app 10"_qs, u"Beta"_qs, u"Zed"_qs}));
    }

    // The control is locked when the row is white-listed, disabled, or managed without leave for a
    // standard user. Details are locked when the row is disabled, or when it is off and details
    // are not always enabled. The "disabled" line sets that last option as well, to show that
    // disabling wins.
    void locks_data()
    {
        QTest::addColumn<bool>("whiteListed");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("standardUserMay");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("detailsAlwaysEnabled");
        QTest::addColumn<bool>("controlLocked");
        QTest::addColumn<bool>("detailsLocked");
        QTest::newRow("plain, on") << false << false << false << false << true << false << false << false;
        QTest::newRow("white-listed") << true << false << false << false << true << false << true << false;
        QTest::newRow("disabled") << false << true << false << false << true << true << true << true;
        QTest::newRow("managed") << false << false << true << false << true << false << true << false;
        QTest::newRow("managed, standard user may") << false << false << true << true << true << false << false << false;
        QTest::newRow("off") << false << false << false << false << false << false << false << true;
        QTest::newRow("off, details always") << false << false << false << false << false << true << false << false;
    }

    void locks()
    {
        QFETCH(bool, whiteListed);
        QFETCH(bool, disabled);
        QFETCH(bool, managed);
        QFETCH(bool, standardUserMay);
        QFETCH(bool, enabled);
        QFETCH(bool, detailsAlwaysEnabled);
        PrivacyItem::RowValues values;
        values.whiteListed = whiteListed;
        values.allowStandardUserToSetSystemService = standardUserMay;
        values.enabled = enabled;
        values.detailsButtonAlwaysEnabled = detailsAlwaysEnabled;
        auto item = row(u"App"_qs, values);
        // Disabled and managed are not among the row values given at construction, so they are set
        // afterwards. Both locks must take them into account from then on.
        item->setDisabled(disabled);
        item->setIsManaged(managed);
        QTEST(item->controlLocked(), "controlLocked");
        QTEST(item->detailsLocked(), "detailsLocked");
    }

    // A missing window is caught before the details callback is asked: the count stays 0, a
    // critical message is logged and no details view is kept. The log capture has to exist before
    // the call to see that message.
    void detailsWithoutWindow()
    {
        auto item = row(u"App"_qs);
        int asked = 0;
        item->setOnDetails([&](QWindow*, PrivacyItem::Completion) {
            ++asked;
            return std::optional<PrivacyItem::DetailsView>();
        });
        LogCapture log;
        item->presentDetails(nullptr);
        QVERIFY(log.contains(u"Missing window!"_qs, QtCriticalMsg));
        QCOMPARE(asked, 0);
        QVERIFY(!item->hasDetailsView());
    }
};

// No window is shown here, so a core application is enough. It still supplies the event loop that
// the threaded completion test waits on.
QTEST_GUILESS_MAIN(TestPrivacyItem)
#include "tst_PrivacyItem.moc"
