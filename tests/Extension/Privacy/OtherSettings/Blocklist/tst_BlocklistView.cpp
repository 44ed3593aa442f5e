// The blocked-contacts page offscreen: its rows and the unknown-contacts row, selection with
// the mouse and the keyboard's modifiers, "Add" and "Remove", and the second page reached from
// the main list on the demo machine.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/Simulated/SimulatedBlockList.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistViewModel.h"
#include "Privacy/OtherSettings/Blocklist/SettingsPersonListModel.h"
#include "Privacy/OtherSettings/Blocklist/SettingsPersonListService.h"
#include "SentivaModel.h"
#include "Support/Localization.h"

#include <QTest>
#include <QThreadPool>

#include <memory>

using HandleType = SettingsPersonHandle::HandleType;

namespace {

// Used for the monogram check only; first and last name begin with D and N, which gives "DN".
const Platform::Contact kDario{u"dario"_qs, u"Dario"_qs, {}, u"Novak"_qs, {u"+1 212 555 0187"_qs}, {}};

// An entry with neither name nor contact, just one phone handle. Raw and formatted value are the
// same text here, so a test that has to tell them apart must change one of them first.
SettingsPersonEntry bare(const QString& value)
{
    return {std::nullopt, std::nullopt, {{value, value, HandleType::phone}}};
}
// The name is always set, even when empty: named(QString()) holds an empty name, which is not the
// same value as an entry with no name at all. Both forms are used below.
SettingsPersonEntry named(const QString& name)
{
    return {name, std::nullopt, {}};
}

// A page over a model made from entries, with the delete action recorded.
struct PageFixture {
    // The model takes two callbacks. The first, for adding, ignores its texts; the second writes
    // down each entry the page asks to delete, so nothing here goes on to unblock anything. The
    // page is loaded in the body, once the model it binds to is complete.
    explicit PageFixture(const QList<SettingsPersonEntry>& entries)
        : model(entries, [](const QStringList&) {}, [this](const SettingsPersonEntry& e) { deleted.append(e); })
    {
        view.load(u"Extension/Privacy/OtherSettings/Blocklist/BlocklistView.qml"_qs,
                  {{u"model"_qs, QVariant::fromValue<QObject*>(&model)}});
    }
    SettingsPersonListViewModel* known() const { return model.knownPersonListViewModel(); }
    SettingsPersonListViewModel* unknown() const { return model.unknownPersonListViewModel(); }
    // A missing item gives false, so this can be polled before the row exists. An item collapsed
    // to zero height counts as not shown even if it is still visible to Qt Quick.
    bool shown(const QString& name) const
    {
        QQuickItem* item = view.find(name);
        return item && item->isVisible() && item->height() > 0;
    }
    // The item is used without a null check, so call this only after shown() or a wait has proved
    // that it exists.
    QString text(const QString& name) const { return view.find(name)->property("text").toString(); }

    // The order of these members matters. The machine is built first and destroyed last, and the
    // view goes before the model, so the page never outlives the object its bindings read.
    TestMachine machine;
    QList<SettingsPersonEntry> deleted;
    BlocklistViewModel model;
    QmlTestView view;
};

} // namespace

// The class keeps no state of its own: each slot builds what it needs. The catalogue is loaded
// once before them because many checks compare displayed texts, such as "2 Unknown".
class TestBlocklistView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void rowsAndTheUnknownContactsRow()
    {
        // One name is empty and one is not set at all. Both have to count as unknown, which makes
        // the 2 in the link's text below.
        PageFixture f({named(u"Dario Novak"_qs), named(QString()), SettingsPersonEntry{}});
        QTRY_VERIFY(f.shown(u"blocklist-contact-Dario Novak"_qs));
        QCOMPARE(f.text(u"blocklist-contact-Dario Novak"_qs), u"Dario Novak"_qs);
        // Entries without a name are the unknown ones: no row on this page, but the link to them.
        QVERIFY(!f.view.find(u"blocklist-contact-"_qs));
        QVERIFY(f.shown(u"blocklist-unknown-contacts"_qs));
        QCOMPARE(f.text(u"blocklist-unknown-contacts"_qs), u"2 Unknown"_qs);
        QVERIFY(f.shown(u"blocklist-add-button"_qs));
        QVERIFY(f.shown(u"blocklist-remove-button"_qs));

        // The link goes with the last unknown entry and comes back with the next.
        f.model.setUnknownEntries({});
        QTRY_VERIFY(!f.shown(u"blocklist-unknown-contacts"_qs));
        f.model.setUnknownEntries({bare(u"12345"_qs)});
        QTRY_VERIFY(f.shown(u"blocklist-unknown-contacts"_qs));
        QCOMPARE(f.text(u"blocklist-unknown-contacts"_qs), u"1 Unknown"_qs);

        // Rows follow the list by position.
        f.known()->setEntries({named(u"A"_qs), named(u"<b>B</b>"_qs)});
        QTRY_VERIFY(f.shown(u"blocklist-contact-<b>B</b>"_qs));
        // Markup in a name has to reach the row's text unchanged, neither stripped nor escaped.
        QCOMPARE(f.text(u"blocklist-contact-<b>B</b>"_qs), u"<b>B</b>"_qs);
        QVERIFY(!f.view.find(u"blocklist-contact-Dario Novak"_qs));
        f.known()->setEntries({});
        QTRY_VERIFY(!f.view.find(u"blocklist-contact-A"_qs));
    }

    void identifiersOfRows()
    {
        // A name that is set wins even when it is empty, so the identifier is the prefix alone.
        QCOMPARE(SettingsPersonListModel::accessibilityIdentifier(named(QString())), u"blocklist-contact-"_qs);
        // Raw and formatted value are made to differ here, which shows that the identifier is
        // built from the raw one and the title from the formatted one.
        SettingsPersonEntry number = bare(u"+1 212 555 0187"_qs);
        number.handles.first().formattedValue = u"(212) 555-0187"_qs;
        QCOMPARE(SettingsPersonListModel::accessibilityIdentifier(number), u"blocklist-contact-+1 212 555 0187"_qs);
        QCOMPARE(SettingsPersonListModel::title(number), u"(212) 555-0187"_qs);
        // Nothing to name it by: a new identifier every time the row is made.
        const QString first = SettingsPersonListModel::accessibilityIdentifier({});
        QVERIFY(first.size() > u"blocklist-contact-"_qs.size());
        QVERIFY(first != SettingsPersonListModel::accessibilityIdentifier({}));
        QCOMPARE(SettingsPersonListModel::title({}), QString());
        QCOMPARE(SettingsPersonListModel::monogram({u"Dario Novak"_qs, kDario, {}}), u"DN"_qs);
        // With no name and no contact there are no initials to take, and the handle's digits are
        // not used instead.
        QCOMPARE(SettingsPersonListModel::monogram(bare(u"1"_qs)), QString());
    }

    void selectionAndRemove()
    {
        TestMachine machine;
        QList<SettingsPersonEntry> deleted;
        const SettingsPersonEntry a = bare(u"1"_qs);
        const SettingsPersonEntry b = bare(u"2"_qs);
        const SettingsPersonEntry c = bare(u"3"_qs);
        // Rows 0 and 2 hold equal entries, so the list has four rows but only three different
        // entries.
        SettingsPersonListViewModel list({a, b, a, c}, {}, [&](const SettingsPersonEntry& e) { deleted.append(e); },
                                         u"Unknown"_qs, {}, false);
        SettingsPersonListService service;
        SettingsPersonListModel rows;
        rows.setViewModel(&list);
        rows.setService(&service);
        // Reads the selection row by row through the role, as a view would, while
        // service.selection() gives the set of entries behind it.
        const auto selected = [&] {
            QList<bool> flags;
            for (int i = 0; i < rows.rowCount(); ++i)
                flags.append(rows.data(rows.index(i), SettingsPersonListModel::SelectedRole).toBool());
            return flags;
        };

        // "Remove" with nothing selected does nothing.
        rows.remove();
        QCOMPARE(list.entries().size(), 4);
        QVERIFY(deleted.isEmpty());

        // Equal entries are one selection.
        rows.select(0);
        QCOMPARE(selected(), (QList<bool>{true, false, true, false}));
        // Ctrl toggles one entry and leaves the others: b joins a here, and the same click again
        // takes it out.
        rows.select(1, Qt::ControlModifier);
        QCOMPARE(service.selection(), (QSet<SettingsPersonEntry>{a, b}));
        rows.select(1, Qt::ControlModifier);
        QCOMPARE(service.selection(), QSet<SettingsPersonEntry>{a});
        // The range runs over rows 1 to 3, which are b, a and c. Row 1 is still the starting point
        // although its last click deselected it.
        rows.select(3, Qt::ShiftModifier);  // from the last row clicked with Ctrl
        QCOMPARE(service.selection(), (QSet<SettingsPersonEntry>{b, a, c}));
        // A plain click drops the rest of the selection. Row 2 holds a, so row 0 is selected along
        // with it.
        rows.select(2);
        QCOMPARE(service.selection(), QSet<SettingsPersonEntry>{a});

        // Both equal rows go with one call; the selection stays, and a second press calls again.
        rows.remove();
        QCOMPARE(list.entries(), (QList<SettingsPersonEntry>{b, c}));
        QCOMPARE(deleted, QList<SettingsPersonEntry>{a});
        QCOMPARE(service.selection(), QSet<SettingsPersonEntry>{a});
        // The entry a is no longer in the list, so the two remaining rows stay, yet the delete
        // callback runs again for the selection that was kept.
        rows.remove();
        QCOMPARE(list.entries().size(), 2);
        QCOMPARE(deleted.size(), 2);

        list.setEntries({});
        QCOMPARE(rows.rowCount(), 0);
    }

    void clicksSelectAndTheBarActs()
    {
        PageFixture f({named(u"Ann"_qs), named(u"Bo"_qs), named(u"Cy"_qs)});
        QTRY_VERIFY(f.shown(u"blocklist-contact-Cy"_qs));
        QmlTestView::click(f.view.find(u"blocklist-contact-Ann"_qs));
        // The plain click on Ann is the starting point, so Shift on Bo selects both and stops
        // short of Cy.
        QmlTestView::clickAt(f.view.find(u"blocklist-contact-Bo"_qs), {20, 10}, Qt::LeftButton, Qt::ShiftModifier);
        QTRY_VERIFY(f.view.find(u"blocklist-contact-Bo"_qs)->property("checked").toBool());
        QVERIFY(f.view.find(u"blocklist-contact-Ann"_qs)->property("checked").toBool());
        QVERIFY(!f.view.find(u"blocklist-contact-Cy"_qs)->property("checked").toBool());

        // "Add" only brings the contacts application forward.
        QmlTestView::click(f.view.find(u"blocklist-add-button"_qs));
        QVERIFY(Platform::actions().recorded().contains(u"open url contacts://"_qs));
        QCOMPARE(f.known()->entryCount(), 3);

        QmlTestView::click(f.view.find(u"blocklist-remove-button"_qs));
        QTRY_VERIFY(!f.view.find(u"blocklist-contact-Ann"_qs));
        QVERIFY(!f.view.find(u"blocklist-contact-Bo"_qs));
        QVERIFY(f.shown(u"blocklist-contact-Cy"_qs));
        // One delete call for each selected entry, Ann and Bo.
        QCOMPARE(f.deleted.size(), 2);
    }

    // On the demo machine, from the main list: the named contacts, the link to the others, and
    // the second page, where two rows are unblocked at once.
    void secondPageFromTheMainList()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        // Locals are destroyed in reverse order: view and model first, then this waits for the
        // pool's tasks, and only then does the machine go. Declared elsewhere, it could let a task
        // still run after the machine is gone.
        struct Drain {
            ~Drain() { QThreadPool::globalInstance()->waitForDone(); }
        } drain;
        Sentiva::Model model;
        QmlTestView view;
        view.load(u"Extension/MainList/MainSettingsList.qml"_qs, {{u"model"_qs, QVariant::fromValue<QObject*>(&model)}});
        // The services have to be loaded first, since the key to reveal is looked up among them.
        QTRY_VERIFY(model.privacyProvider()->didLoadKonsaServices());
        model.privateRevealElement(u"Privacy_Blocklist"_qs);
        QTRY_VERIFY(view.find(u"blocklist-contact-Dario Novak"_qs));
        QCOMPARE(view.find(u"NavigationTitle"_qs)->property("text").toString(), u"Blocked Contacts"_qs);
        QTRY_COMPARE(view.find(u"blocklist-unknown-contacts"_qs)->property("text").toString(), u"4 Unknown"_qs);

        QmlTestView::click(view.find(u"blocklist-unknown-contacts"_qs));
        QTRY_COMPARE(view.find(u"NavigationTitle"_qs)->property("text").toString(), u"Unknown Contacts"_qs);
        for (const QString& row : {u"blocklist-contact-+33 1 84 88 12 34"_qs, u"blocklist-contact-(800) 555-0199"_qs,
                                   u"blocklist-contact-+44 7700 900123"_qs, u"blocklist-contact-offers@promo-mail.example"_qs})
            QTRY_VERIFY2(view.find(row), qPrintable(row));
        QCOMPARE(view.find(u"blocklist-contact-(800) 555-0199"_qs)->property("text").toString(), u"(800) 555-0199"_qs);

        // A plain click selects the first row and the Ctrl click below adds the second, so one
        // press of "Remove" acts on both.
        QmlTestView::click(view.find(u"blocklist-contact-(800) 555-0199"_qs));
        QmlTestView::clickAt(view.find(u"blocklist-contact-offers@promo-mail.example"_qs), {20, 10}, Qt::LeftButton,
                             Qt::ControlModifier);
        // The second page's bar (the first page's stands hidden under it).
        QQuickItem* remove = nullptr;
        // Both pages have a button of this name, so a search for a single item could return the
        // hidden one. The loop keeps the visible one.
        for (QQuickItem* button : view.findAll(u"blocklist-remove-button"_qs))
            remove = button->isVisible() ? button : remove;
        QVERIFY(remove);
        QmlTestView::click(remove);
        QString error;
        // Reads the platform's stored list rather than the page, so the check covers the
        // unblocking itself and not just the rows.
        const auto blocked = [&] { return machine.platform().blockList().stored(&error)->handles; };
        // Of the four unknown rows two were removed. The +33 number is not among the handles
        // because its row comes from a blocked contact without a name; it still counts in the "2
        // Unknown" below.
        QTRY_COMPARE(blocked(), (QList<Platform::BlockedHandle>{{Platform::BlockedHandle::Kind::phoneNumber,
                                                                 u"+44 7700 900123"_qs}}));
        QTRY_VERIFY(!view.find(u"blocklist-contact-(800) 555-0199"_qs));
        QVERIFY(view.find(u"blocklist-contact-+44 7700 900123"_qs));

        QmlTestView::click(view.find(u"BackButton"_qs));
        QTRY_COMPARE(view.find(u"blocklist-unknown-contacts"_qs)->property("text").toString(), u"2 Unknown"_qs);
        view.root()->setVisible(false);
    }
};

// The page needs a GUI application object, which this macro creates when Qt Gui is linked.
QTEST_MAIN(TestBlocklistView)
#include "tst_BlocklistView.moc"
