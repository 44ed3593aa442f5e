// The blocked-contacts model: entries and their equality, reading and splitting the block list
// off the GUI thread, reads that fail, stall or are overtaken, following changes, and blocking
// and unblocking through the platform.

#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "Platform/Simulated/JsonStateFile.h"
#include "Platform/Simulated/SimulatedBlockList.h"
#include "Platform/Simulated/SimulatedContactStore.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "MainList/MainSettingsListModel.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "SentivaModel.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistViewModel.h"
#include "Support/Localization.h"

#include <QJsonArray>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Kind = Platform::BlockedHandle::Kind;
using Call = Simulated::SimulatedBlockList::Call;
using HandleType = SettingsPersonHandle::HandleType;

namespace {

// Ava and Lena have the same number in two spellings, "(415) 555-0132" and "415.555.0132". The
// typed "415 555 0132" in blockingTypedTexts() has to match both of them.
const Platform::Contact kAva{u"ava"_qs, u"Ava"_qs, {}, u"Kim"_qs, {u"(415) 555-0132"_qs}, {u"ava@example.com"_qs}};
const Platform::Contact kLena{u"lena"_qs, u"Lena"_qs, {}, u"Ortiz"_qs, {u"415.555.0132"_qs}, {}};
// Has a phone number and an address, so his entry carries two handles. His number is also blocked
// as a bare handle in some tests, to show that the two are kept apart.
const Platform::Contact kDario{u"dario"_qs, u"Dario"_qs, {}, u"Novak"_qs, {u"+1 212 555 0187"_qs}, {u"dario@example.com"_qs}};
// A contact with no part of a name. It is blocked as a contact but has to be listed among the
// unknown ones, under its number.
const Platform::Contact kNameless{u"nameless"_qs, {}, {}, {}, {u"+44 20 7946 0958"_qs}, {}};

// The entry expected for a handle blocked on its own: no name, no contact, and the raw value
// beside its displayed form.
SettingsPersonEntry bare(const QString& value, const QString& formatted, HandleType type = HandleType::phone)
{
    return {std::nullopt, std::nullopt, {{value, formatted, type}}};
}

// Lets work that hops between the pool and the GUI thread run to its end.
void settle()
{
    // One wait is not enough, because a finished pool task may post to the GUI thread, and that
    // may start another task. Each round drains the pool and then runs the event loop for 10 ms.
    // It is meant for checks that nothing changed, where there is no condition to poll for.
    for (int i = 0; i < 10; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(10);
    }
}

// Reduces entries to the raw value of their first handle for short comparisons. An entry without
// handles gives an empty string, so the count and the positions still match.
QStringList values(const QList<SettingsPersonEntry>& entries)
{
    QStringList list;
    for (const SettingsPersonEntry& entry : entries)
        list.append(entry.handles.isEmpty() ? QString() : entry.handles.first().value);
    return list;
}

// A machine with contacts and a block list, and the model over it.
struct Fixture {
    // Only the contacts are stored here. The model is left to load(), so that a test can first
    // fill the block list and set up calls that fail or are held. If the contacts cannot be stored
    // the whole run ends, as the later checks rest on them.
    Fixture()
    {
        QString error;
        if (!machine.platform().contacts().putContacts({kAva, kLena, kDario, kNameless}, &error))
            qFatal("%s", qPrintable(error));
    }
    Simulated::SimulatedBlockList& blockList() { return machine.platform().blockList(); }
    // Writes the block list as it is, without telling anyone.
    void writeBlockList(const QJsonObject& list)
    {
        QString error;
        if (!Simulated::JsonStateFile::write(machine.path() + u"/blocklist.json"_qs, list, &error))
            qFatal("%s", qPrintable(error));
    }
    // Creating the model starts its first read, so call this only after the block list and its
    // controls are prepared. A second call replaces the earlier model.
    BlocklistViewModel& load()
    {
        model = std::make_unique<BlocklistViewModel>();
        return *model;
    }
    // Needs load() first. The result refers to the model's own list, which a later read or
    // setEntries() changes, so copy an entry that has to outlive such a change.
    const QList<SettingsPersonEntry>& known() const { return model->knownPersonListViewModel()->entries(); }
    const QList<SettingsPersonEntry>& unknown() const { return model->unknownPersonListViewModel()->entries(); }
    // Reads what the platform has stored, independent of the model. A read that fails is returned
    // as an empty list.
    Simulated::SimulatedBlockList::Stored stored()
    {
        QString error;
        return blockList().stored(&error).value_or(Simulated::SimulatedBlockList::Stored{});
    }

    // Declared before the model, so the model is destroyed while the platform it works with still
    // exists.
    TestMachine machine;
    std::unique_ptr<BlocklistViewModel> model;
};

} // namespace

// No state is kept between the slots. Each test of the model makes its own Fixture, with its own
// machine and block list; the catalogue is loaded once for the texts compared here.
class TestBlocklistViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void entryEquality_data()
    {
        QTest::addColumn<SettingsPersonEntry>("a");
        QTest::addColumn<SettingsPersonEntry>("b");
        QTest::addColumn<bool>("equal");
        // The base value has name, contact and handle all set; the variants that follow differ
        // from their partner in one respect each.
        const SettingsPersonEntry dario{u"Dario Novak"_qs, kDario, {{u"1"_qs, u"1"_qs, HandleType::phone}}};
        SettingsPersonEntry otherContact = dario;
        otherContact.contact->identifier = u"dario-2"_qs;
        // A name that is set but empty against one that is not set: they look alike on a page but
        // must not be equal.
        SettingsPersonEntry emptyName = bare(u"1"_qs, u"1"_qs);
        emptyName.name = QString();
        // The same two handles as in the swapped entry below, 1 then 2 against 2 then 1, so only
        // their order differs.
        SettingsPersonEntry twoHandles = bare(u"1"_qs, u"1"_qs);
        twoHandles.handles.append({u"2"_qs, u"2"_qs, HandleType::phone});
        SettingsPersonEntry swapped = bare(u"2"_qs, u"2"_qs);
        swapped.handles.append({u"1"_qs, u"1"_qs, HandleType::phone});

        QTest::newRow("same") << dario << SettingsPersonEntry(dario) << true;
        QTest::newRow("another contact") << dario << otherContact << false;
        QTest::newRow("no name and an empty one") << bare(u"1"_qs, u"1"_qs) << emptyName << false;
        QTest::newRow("handles in another order") << twoHandles << swapped << false;
        QTest::newRow("another kind") << bare(u"x"_qs, u"x"_qs, HandleType::email) << bare(u"x"_qs, u"x"_qs, HandleType::other)
                                      << false;
        QTest::newRow("another formatting") << bare(u"1"_qs, u"1"_qs) << bare(u"1"_qs, u"(1)"_qs) << false;
    }
    void entryEquality()
    {
        QFETCH(SettingsPersonEntry, a);
        QFETCH(SettingsPersonEntry, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Equal entries must hash alike under the same seed, or a QSet such as the page's
        // selection would hold both. For unequal ones a set has to keep two members, whatever
        // their hashes are.
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
        else
            QCOMPARE(QSet<SettingsPersonEntry>({a, b}).size(), 2);
    }

    void readSplitsTheBlockList()
    {
        Fixture f;
        // A contact listed twice, one the store forgot, a number that a blocked contact holds
        // too, an address of another kind and a number the parser cannot read.
        f.writeBlockList({{u"contacts"_qs, QJsonArray{u"dario"_qs, u"gone"_qs, u"nameless"_qs, u"dario"_qs}},
                          {u"handles"_qs, QJsonArray{QJsonObject{{u"kind"_qs, u"phone"_qs}, {u"value"_qs, u"+1 212 555 0187"_qs}},
                                                     QJsonObject{{u"kind"_qs, u"other"_qs}, {u"value"_qs, u"chat:someone"_qs}},
                                                     QJsonObject{{u"kind"_qs, u"phone"_qs}, {u"value"_qs, u"22395"_qs}}}}});
        LogCapture log;
        // Kept in an optional so that reset() can open the gate in the middle of the test, after
        // the checks on a model that has not loaded yet.
        std::optional<PoolGate> gate(std::in_place);  // holds the read, however fast the list answers
        BlocklistViewModel& model = f.load();
        QVERIFY(!model.isLoaded());
        QVERIFY(f.known().isEmpty());
        gate.reset();
        QTRY_VERIFY(model.isLoaded());

        // Listed twice in the file but expected once. Raw values stay as stored, while the
        // displayed number becomes "(212) 555-0187"; an address is displayed as it is.
        const SettingsPersonEntry dario{u"Dario Novak"_qs, kDario,
                                        {{u"+1 212 555 0187"_qs, u"(212) 555-0187"_qs, HandleType::phone},
                                         {u"dario@example.com"_qs, u"dario@example.com"_qs, HandleType::email}}};
        const SettingsPersonEntry nameless{std::nullopt, kNameless,
                                           {{u"+44 20 7946 0958"_qs, u"+44 20 7946 0958"_qs, HandleType::phone}}};
        QCOMPARE(f.known(), QList<SettingsPersonEntry>{dario});
        // Contacts without a name come first, then the handles in the order of the file: 1 + 3 =
        // 4. The number that Dario has too keeps its own entry, and 22395, which the parser cannot
        // read, is displayed as its raw text.
        QCOMPARE(f.unknown(), (QList<SettingsPersonEntry>{nameless, bare(u"+1 212 555 0187"_qs, u"(212) 555-0187"_qs),
                                                           bare(u"chat:someone"_qs, u"chat:someone"_qs, HandleType::other),
                                                           bare(u"22395"_qs, u"22395"_qs)}));
        // The count of unknown entries belongs to the first page's list, which links to the
        // second; the second list has no such text.
        QCOMPARE(model.knownPersonListViewModel()->subEntryText(), u"4 Unknown"_qs);
        QCOMPARE(model.unknownPersonListViewModel()->subEntryText(), QString());
        QCOMPARE(model.knownPersonListViewModel()->title(), u"Blocked Contacts"_qs);
        QCOMPARE(model.unknownPersonListViewModel()->title(), u"Unknown Contacts"_qs);
        QVERIFY(log.contains(u"Querying into Trevant Blocklist..."_qs, QtInfoMsg));
        // A contact that cannot be fetched is logged and left out, and the rest of the list is
        // still read.
        QVERIFY(log.contains(u"Failed to fetch unified contact with identifier: gone error: ContactStore (2): no contact has "
                             "the identifier gone"_qs,
                             QtInfoMsg));
    }

    void emptyBlockList()
    {
        Fixture f;
        BlocklistViewModel& model = f.load();
        QTRY_VERIFY(model.isLoaded());
        QVERIFY(f.known().isEmpty() && f.unknown().isEmpty());
        // The text is there even for a count of zero; it does not turn empty.
        QCOMPARE(model.knownPersonListViewModel()->subEntryText(), u"0 Unknown"_qs);
    }

    void failedReads_data()
    {
        QTest::addColumn<Call>("failing");
        QTest::addColumn<QStringList>("unknown");
        // Without the handles the whole read comes to nothing, so even the blocked contact is
        // missing. Without the contacts the handles are still listed.
        QTest::newRow("handles") << Call::blockedHandles << QStringList();
        QTest::newRow("contacts") << Call::blockedContacts << QStringList{u"12345"_qs};
    }
    void failedReads()
    {
        QFETCH(Call, failing);
        QFETCH(QStringList, unknown);
        Fixture f;
        // The blocking calls return an error if there is one, so the negation checks for success.
        QVERIFY(!f.blockList().blockContact(u"dario"_qs));
        QVERIFY(!f.blockList().block({Kind::phoneNumber, u"12345"_qs}));
        // Has to be set before load(), because the model begins to read as soon as it is made.
        f.blockList().controls().failNext(failing);
        LogCapture log;
        const BlocklistViewModel& model = f.load();
        QTRY_VERIFY(model.isLoaded());
        QVERIFY(f.known().isEmpty());
        QCOMPARE(values(f.unknown()), unknown);
        // Either failure is logged with this same text, and just once for each read.
        QCOMPARE(log.count(u"Failed to fetch blocklist handles"_qs), 1);
    }

    // The contacts are waited for on the platform clock, never on the GUI thread.
    void contactsThatDoNotAnswerAreNotWaitedForLong()
    {
        Fixture f;
        QVERIFY(!f.blockList().blockContact(u"dario"_qs));
        QVERIFY(!f.blockList().block({Kind::emailAddress, u"spam@example.com"_qs}));
        auto& controls = f.blockList().controls();
        controls.hold(Call::blockedContacts);
        LogCapture log;
        BlocklistViewModel& model = f.load();
        // The clock may only move once the read is waiting for the contacts. Moved earlier, it
        // would not count towards the time limit and the steps below would miss it.
        QTRY_COMPARE(controls.waiting(), 1);
        // After 4 s the read must still be waiting, and one more second has to end it. The short
        // real wait between them gives a read that stops too early the time to show itself.
        f.machine.advance(4s);
        QTest::qWait(50);
        QVERIFY(!model.isLoaded());
        f.machine.advance(1s);
        QTRY_VERIFY(model.isLoaded());
        QVERIFY(f.known().isEmpty());
        // The address was read before the contacts were asked for, so it is listed although they
        // never answered.
        QCOMPARE(values(f.unknown()), QStringList{u"spam@example.com"_qs});
        QVERIFY(log.contains(u"The blocked contacts did not answer in time; listing the blocked handles only"_qs, QtWarningMsg));

        // The late answer changes nothing; the next read lists the contact.
        controls.release(Call::blockedContacts);
        QTRY_COMPARE(controls.waiting(), 0);
        // Nothing is expected to change, so there is no condition to wait for; the late answer
        // gets time to do harm before the check.
        settle();
        QVERIFY(f.known().isEmpty());
        model.reload();
        QTRY_COMPARE(f.known().size(), 1);
    }

    void aLaterReadSupersedesAnEarlierOne()
    {
        Fixture f;
        QVERIFY(!f.blockList().block({Kind::phoneNumber, u"12345"_qs}));
        auto& controls = f.blockList().controls();
        controls.hold(Call::blockedContacts);
        BlocklistViewModel& model = f.load();
        QTRY_COMPARE(controls.waiting(), 1);  // the first read has the handle and waits

        // A second read that fails at once ends first...
        controls.failNext(Call::blockedHandles);
        // The first read is already past its call for the handles, so the failure set up above can
        // only hit this second one.
        model.reload();
        QTRY_VERIFY(model.isLoaded());
        // The failed read still counts as loaded, with empty lists.
        QVERIFY(f.unknown().isEmpty());
        // ...and the first, ending later, is not applied over it.
        controls.release(Call::blockedContacts);
        QTRY_COMPARE(controls.waiting(), 0);
        settle();
        // Had the first read been applied after all, 12345 would be listed here.
        QVERIFY(f.unknown().isEmpty());
    }

    void changesOfTheBlockListAreFollowed()
    {
        Fixture f;
        BlocklistService service;
        const BlocklistViewModel& model = *service.blocklistViewModel();
        // The first read has to be over before anything is blocked. Otherwise the contact could
        // appear through that read, and the test would not show that changes are followed.
        QTRY_VERIFY(model.isLoaded());
        QVERIFY(!f.blockList().blockContact(u"dario"_qs));
        QTRY_COMPARE(model.knownPersonListViewModel()->entries().size(), 1);

        // This change comes through the command line tool and not through the platform object the
        // service uses, so it arrives by way of the journal, which is polled by hand next.
        QCOMPARE(f.machine.dovractl({u"block"_qs, u"add"_qs, u"email"_qs, u"new@example.com"_qs}), 0);
        f.machine.platform().systemCenter().pollJournal();
        QTRY_COMPARE(values(model.unknownPersonListViewModel()->entries()), QStringList{u"new@example.com"_qs});
    }

    // The list is read whether or not blocked contacts are offered, without holding up the start;
    // only with the flag is the row shown and the reveal key known.
    void serviceReadsWhetherOrNotOffered_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("offered") << true;
        QTest::newRow("not offered") << false;
    }
    void serviceReadsWhetherOrNotOffered()
    {
        QFETCH(bool, offered);
        Fixture f;
        QVERIFY(f.machine.platform().featureFlags().setEnabled(u"Telvaro"_qs, u"Ruvello"_qs, offered));
        QVERIFY(!f.blockList().block({Kind::phoneNumber, u"12345"_qs}));
        // Keeps the first read open, so the provider can only finish loading below if it does not
        // wait for the block list.
        f.blockList().controls().hold(Call::blockedHandles);
        Sentiva::Model pane;
        MainSettingsListModel list(&pane);
        PrivacyServicesProvider* provider = pane.privacyProvider();
        BlocklistService* service = provider->blocklistService();
        QCOMPARE(service->isAvailable(), offered);
        QCOMPARE(list.showsBlocklist(), offered);
        // The page and its model exist with the flag off too; the flag decides only whether they
        // can be reached.
        QCOMPARE(service->contentView().modelObject(), static_cast<QObject*>(service->blocklistViewModel()));
        QVERIFY(!service->blocklistViewModel()->isLoaded());
        QTRY_VERIFY(provider->didLoadKonsaServices());
        // With the flag off the key is unknown even after loading, so the lookup gives null.
        QCOMPARE(provider->serviceForElementKey(u"Privacy_Blocklist"_qs), offered ? static_cast<PrivacyService*>(service) : nullptr);

        f.blockList().controls().release(Call::blockedHandles);
        QTRY_VERIFY(service->blocklistViewModel()->isLoaded());
        // Expected in both rows of the table: the list is read even when it is not offered.
        QCOMPARE(service->blocklistViewModel()->unknownPersonListViewModel()->entryCount(), 1);
    }

    void deletingUnblocksByKind()
    {
        Fixture f;
        QVERIFY(!f.blockList().blockContact(u"dario"_qs));
        for (const Platform::BlockedHandle& handle : {Platform::BlockedHandle{Kind::phoneNumber, u"+1 212 555 0187"_qs},
                                                      Platform::BlockedHandle{Kind::other, u"chat:someone"_qs},
                                                      Platform::BlockedHandle{Kind::phoneNumber, u"12345"_qs}})
            QVERIFY(!f.blockList().block(handle));
        BlocklistViewModel& model = f.load();
        QTRY_VERIFY(model.isLoaded());
        LogCapture log;

        // A contact goes as a whole; the number it shares with a bare entry stays blocked.
        model.deleteBlocklistEntry(f.known().first());
        // Unblocking does not run within the call, so the stored list has to be polled.
        QTRY_VERIFY(f.stored().contacts.isEmpty());
        // All three bare handles are left, among them Dario's own number, which was blocked
        // separately.
        QCOMPARE(f.stored().handles.size(), 3);
        QVERIFY(log.contains(u"deleteBlocklistEntry SettingsPersonEntry(name: Dario Novak, contact: dario, handles: [(212) "
                             "555-0187 (phone), dario@example.com (email)])"_qs,
                             QtInfoMsg));

        // Bare handles go by their own kind and raw value; another kind can be unblocked too.
        QCOMPARE(f.unknown().size(), 3);
        // Position 1 is the chat handle and position 0 the phone number. Taking the later one
        // first keeps position 0 right whether or not the list has already been read again in
        // between.
        model.deleteBlocklistEntry(f.unknown().at(1));
        model.deleteBlocklistEntry(f.unknown().at(0));
        QTRY_COMPARE(f.stored().handles, (QList<Platform::BlockedHandle>{{Kind::phoneNumber, u"12345"_qs}}));
        QVERIFY(!log.contains(u"Failed"_qs));
    }

    void aFailedChangeIsReadBack()
    {
        Fixture f;
        QVERIFY(!f.blockList().block({Kind::phoneNumber, u"12345"_qs}));
        BlocklistViewModel& model = f.load();
        QTRY_VERIFY(model.isLoaded());
        f.blockList().controls().failNext(Call::removeHandle);
        LogCapture log;

        // As the page does it: the row goes first, then the entry is unblocked.
        const SettingsPersonEntry entry = f.unknown().first();
        // The entry was copied first, since this empties the list it came from.
        model.unknownPersonListViewModel()->setEntries({});
        model.deleteBlocklistEntry(entry);
        // The row was taken off by hand, so only a new read after the failure can bring it back.
        QTRY_COMPARE(f.unknown(), QList<SettingsPersonEntry>{entry});
        QVERIFY(log.contains(u"Failed to unblock 12345 (phone): BlockList (2): the block list failed"_qs, QtCriticalMsg));
        QCOMPARE(model.knownPersonListViewModel()->subEntryText(), u"1 Unknown"_qs);
    }

    void blockingTypedTexts()
    {
        Fixture f;
        QVERIFY(!f.blockList().blockContact(u"dario"_qs));
        QVERIFY(!f.blockList().block({Kind::phoneNumber, u"12345"_qs}));
        BlocklistViewModel& model = f.load();
        QTRY_VERIFY(model.isLoaded());
        LogCapture log;

        // A number two contacts share blocks both; a known contact's, an already listed bare
        // text, do nothing; texts of no contact become bare handles.
        model.knownPersonListViewModel()->addEntriesAction()(
            {u"415 555 0132"_qs, u"dario@example.com"_qs, u"12345"_qs, u"Someone@Example.com"_qs, u"call me"_qs});
        // Dario was there already; the shared number adds Ava and Lena, 1 + 2 = 3. They are
        // appended after him.
        QTRY_COMPARE(f.known().size(), 3);
        QCOMPARE(f.known().at(1).contact->identifier, u"ava"_qs);
        QCOMPARE(f.known().at(2).contact->identifier, u"lena"_qs);
        // Of the five texts only two become new handles. The address is listed as an email with
        // its capitals kept, and "call me", which is neither address nor number, is listed as a
        // phone handle.
        QCOMPARE(f.unknown(), (QList<SettingsPersonEntry>{bare(u"12345"_qs, u"12345"_qs),
                                                           bare(u"Someone@Example.com"_qs, u"Someone@Example.com"_qs, HandleType::email),
                                                           bare(u"call me"_qs, u"call me"_qs)}));
        QVERIFY(log.contains(u"blockEntries [\"415 555 0132\", \"dario@example.com\", \"12345\", \"Someone@Example.com\", "
                             "\"call me\"]"_qs,
                             QtInfoMsg));
        // Each change is a call of its own; they end in any order.
        const auto blocked = [&] {
            // Contacts and handles go into one list, each handle with the word for its kind in
            // front, and are sorted because the order of the stored changes is not fixed.
            QStringList list = f.stored().contacts;
            for (const Platform::BlockedHandle& handle : f.stored().handles)
                list.append(Simulated::SimulatedBlockList::kindWord(handle.kind) + u' ' + handle.value);
            list.sort();
            return list;
        };
        // The model lists the new entries on its own; this waits until the platform has stored
        // them too. Dario and 12345 are there once each, so typing them again added nothing.
        QTRY_COMPARE(blocked(), (QStringList{u"ava"_qs, u"dario"_qs, u"email Someone@Example.com"_qs, u"lena"_qs,
                                             u"phone 12345"_qs, u"phone call me"_qs}));
    }
};

// The model needs an event loop but no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestBlocklistViewModel)
#include "tst_BlocklistViewModel.moc"
