// The simulated contact store and block list: lookups, the phone-number parser, changes that
// answer later and notify, files that cannot be read, the test controls and dovractl's verbs.

#include "TestMachine.h"

#include "Platform/BlockList.h"
#include "Platform/ContactStore.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Simulated/SimulatedBlockList.h"
#include "Platform/Simulated/SimulatedContactStore.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"

#include <QFile>
#include <QMutex>
#include <QTest>
#include <QThread>

using Kind = Platform::BlockedHandle::Kind;
using Call = Simulated::SimulatedBlockList::Call;

namespace {

// The three contacts overlap on purpose. kAva and kDario share (415) 555-0132, so a lookup by that
// number has to find both, and Ava's address is in mixed case so that a lookup in another case has
// something to fold. kNameless has a number and no name part, for the case where there is no full
// name to build.
const Platform::Contact kAva{u"ava"_qs, u"Ava"_qs, {}, u"Kim"_qs, {u"(415) 555-0132"_qs}, {u"Ava.Kim@example.com"_qs}};
const Platform::Contact kDario{u"dario"_qs, u"Dario"_qs, u"J."_qs, u"Novak"_qs, {u"+1 212 555 0187"_qs, u"(415) 555-0132"_qs}, {}};
const Platform::Contact kNameless{u"nameless"_qs, {}, {}, {}, {u"+44 20 7946 0958"_qs}, {}};

// A file that cannot be opened and an empty file both give an empty array, so a comparison proves
// something only when the expected bytes are not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an answer that comes later brought, and on which thread.
struct Answer {
    // Guards the fields below: the reply writes them on the answering thread while the test polls
    // from its own.
    QMutex mutex;
    bool arrived = false;
    std::optional<Platform::Error> error;
    QThread* thread = nullptr;

    // The callback keeps a plain pointer to this Answer, so the object has to stay alive until the
    // answer has come. The tests wait on hasArrived() before they read error or thread.
    Platform::BlockList::Reply reply()
    {
        return [this](std::optional<Platform::Error> e) {
            QMutexLocker lock(&mutex);
            // The flag may be set first because all three fields change under one lock: once
            // hasArrived() sees true, the error and the thread are stored as well.
            arrived = true;
            error = e;
            thread = QThread::currentThread();
        };
    }
    bool hasArrived()
    {
        QMutexLocker lock(&mutex);
        return arrived;
    }
};

// Counts the block list's rules-changed notifications on the in-process center.
struct RulesChanged : QObject {
    // Read with QTRY_COMPARE, which runs the event loop between tries, so a notification that
    // comes through the loop is still counted.
    int count = 0;
    RulesChanged()
    {
        // Observing starts at construction, so a test creates this object after its TestMachine
        // and before the first change it wants counted.
        Platform::localCenter().addObserver(Platform::BlockList::kRulesChangedNotification, this,
                                            [this](const QString&, const QVariantMap&) { ++count; });
    }
};

} // namespace

// Each test function builds its own TestMachine and looks at it from several sides: the Platform::
// accessors, the simulated classes behind machine.platform(), runs of dovractl, and the JSON files
// under machine.path(). What is written on one side is checked on another, so a test fails when
// the two disagree.
class TestSimulatedBlockList : public QObject {
    Q_OBJECT

    Simulated::SimulatedContactStore& contacts(TestMachine& machine) { return machine.platform().contacts(); }
    Simulated::SimulatedBlockList& blockList(TestMachine& machine) { return machine.platform().blockList(); }
    // A failing QVERIFY2 returns from this helper alone: the test is recorded as failed, but the
    // calling test function runs on.
    void putContacts(TestMachine& machine, const QList<Platform::Contact>& list)
    {
        QString error;
        QVERIFY2(contacts(machine).putContacts(list, &error), qPrintable(error));
    }

private slots:
    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("region");
        // The form depends on the region as well as the number: +1 415 555 0132 is shown as (415)
        // 555-0132 in the US and as +1 415-555-0132 in GB.
        QTest::addColumn<QString>("formatted");  // empty: the parser cannot read it

        QTest::newRow("national, as typed") << u"(415) 555-0132"_qs << u"US"_qs << u"(415) 555-0132"_qs;
        QTest::newRow("national, bare digits") << u"4155550132"_qs << u"US"_qs << u"(415) 555-0132"_qs;
        // Eleven digits go in and ten come out: the leading 1 is the trunk prefix and is not part
        // of the national number.
        QTest::newRow("national, trunk prefix") << u"1-415-555-0132"_qs << u"US"_qs << u"(415) 555-0132"_qs;
        QTest::newRow("international, own country") << u"+1 415 555 0132"_qs << u"US"_qs << u"(415) 555-0132"_qs;
        QTest::newRow("international, other country") << u"+44 20 7946 0958"_qs << u"US"_qs << u"+44 20 7946 0958"_qs;
        QTest::newRow("national elsewhere") << u"020 7946 0958"_qs << u"GB"_qs << u"020 7946 0958"_qs;
        QTest::newRow("from elsewhere") << u"+1 415.555.0132"_qs << u"GB"_qs << u"+1 415-555-0132"_qs;
        QTest::newRow("too short") << u"555-0132"_qs << u"US"_qs << QString();
        QTest::newRow("letters") << u"call me"_qs << u"US"_qs << QString();
        // The same ten digits parse in the US row above; without a region there is no country to
        // read them in.
        QTest::newRow("no region") << u"415 555 0132"_qs << QString() << QString();
        QTest::newRow("unknown calling code") << u"+999 1234 5678"_qs << u"US"_qs << QString();
    }
    // Runs the three steps in the order a caller would: guess the country, parse, format. Either
    // of the first two may give nothing, which leaves result unset and compares as the empty text
    // of the refused rows; the test does not tell which step refused.
    void phoneNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, region);
        QFETCH(QString, formatted);
        TestMachine machine;
        // The region has to be in place before the guess below, which takes only the text. The "no
        // region" row stores an empty string here, and that too must succeed.
        QVERIFY(machine.platform().deviceFacts().setFact(u"RegionCode"_qs, region));
        const Platform::ContactStore& store = Platform::contacts();
        std::optional<QString> result;
        if (const std::optional<QString> country = store.bestGuessCountryCode(text))
            if (const std::optional<Platform::PhoneNumber> number = store.phoneNumber(text, *country))
                result = store.formattedPhoneNumber(*number, Platform::ContactStore::kDisplayStyle);
        QCOMPARE(result.value_or(QString()), formatted);
    }

    void contactLookups()
    {
        TestMachine machine;
        putContacts(machine, {kAva, kDario, kNameless});
        const Platform::ContactStore& store = Platform::contacts();
        Platform::Error error;

        // Compares the whole contact, so each field has to survive being stored and read back.
        QCOMPARE(store.unifiedContact(u"dario"_qs, &error), std::optional(kDario));
        QVERIFY(!store.unifiedContact(u"nobody"_qs, &error));
        QCOMPARE(error.code, int(Platform::ContactStore::notFound));

        // Numbers match as numbers, whatever their punctuation; addresses whatever their case.
        const auto matches = store.contactsMatchingHandles(
            {u"415.555.0132"_qs, u"ava.kim@EXAMPLE.com"_qs, u"+1 (212) 555-0187"_qs, u"nobody@example.com"_qs}, &error);
        QVERIFY(matches);
        // The result is keyed by the handle exactly as it was asked for, not by a normalized form.
        // Both owners of the shared number are listed, in the order they were put.
        QCOMPARE(matches->value(u"415.555.0132"_qs), (QList<Platform::Contact>{kAva, kDario}));
        QCOMPARE(matches->value(u"ava.kim@EXAMPLE.com"_qs), QList<Platform::Contact>{kAva});
        QCOMPARE(matches->value(u"+1 (212) 555-0187"_qs), QList<Platform::Contact>{kDario});
        // A handle without a match has no entry at all, rather than an empty list.
        QVERIFY(!matches->contains(u"nobody@example.com"_qs));

        QCOMPARE(store.fullName(kDario), std::optional(u"Dario J. Novak"_qs));
        // No name parts means no name, which is different from an empty one.
        QCOMPARE(store.fullName(kNameless), std::nullopt);

        // A changed file is read again.
        Platform::Contact renamed = kAva;
        renamed.givenName = u"Avery"_qs;
        putContacts(machine, {renamed});
        // The store has already read the file in this test, so an answer kept from that time would
        // still say Ava.
        QCOMPARE(store.unifiedContact(u"ava"_qs, &error)->givenName, u"Avery"_qs);
        QString reason;
        // Putting one contact with a known identifier replaces that contact and keeps the others:
        // three were stored, one was renamed, three remain.
        QCOMPARE(contacts(machine).allContacts(&reason)->size(), 3);
    }

    void filesThatCannotBeReadAreNeverWritten()
    {
        TestMachine machine;
        const QString contactsFile = machine.path() + u"/contacts.json"_qs;
        const QString blockListFile = machine.path() + u"/blocklist.json"_qs;
        for (const QString& path : {contactsFile, blockListFile}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The last string is never closed, so this is not valid JSON and parsing fails for
            // both files, whatever each expects inside.
            file.write("{ \"version\": 1, \"contacts\": [ 42 ], \"handles\": \"");
        }
        Platform::Error error;
        QVERIFY(!Platform::contacts().unifiedContact(u"ava"_qs, &error));
        QCOMPARE(error.code, int(Platform::ContactStore::unreadable));
        QVERIFY(!Platform::blockList().blockedHandles(&error));
        QCOMPARE(error.code, int(Platform::BlockList::unreadable));

        QString reason;
        // A change has to read the file before writing it. Starting from an empty list instead
        // would wipe out whatever the damaged file still holds.
        QVERIFY(!contacts(machine).putContacts({kAva}, &reason));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(blockList(machine).block({Kind::phoneNumber, u"4155550132"_qs})->code, int(Platform::BlockList::unreadable));
        QCOMPARE(contentsOf(contactsFile), QByteArray("{ \"version\": 1, \"contacts\": [ 42 ], \"handles\": \""));
        QCOMPARE(contentsOf(blockListFile), QByteArray("{ \"version\": 1, \"contacts\": [ 42 ], \"handles\": \""));
    }

    void filesAreOwnerOnlyAndTextsPlain()
    {
        TestMachine machine;
        putContacts(machine, {kAva});
        // block() returns an error or nothing, so the negation means success here; putContacts()
        // works the other way round, returning true and filling a text on failure.
        QVERIFY(!blockList(machine).block({Kind::emailAddress, u"x@example.com"_qs}));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        for (const QString& name : {u"/contacts.json"_qs, u"/blocklist.json"_qs}) {
            const QFileDevice::Permissions permissions = QFile(machine.path() + name).permissions();
            // Qt reports the current user's rights beside the owner's, so the two User flags are
            // masked out before the comparison. Any group, other or execute bit left over fails
            // it.
            QCOMPARE(permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
        }

        QString error;
        Platform::Contact broken = kDario;
        // dovractl prints one contact per line with tabs between fields, so a name holding a
        // newline and a tab could pass for an entry of its own.
        broken.familyName = u"Novak\n\tforged"_qs;
        QVERIFY(!contacts(machine).putContacts({broken}, &error));
        QCOMPARE(blockList(machine).block({Kind::phoneNumber, u"415\n555"_qs})->code, int(Platform::BlockList::invalid));
        QCOMPARE(blockList(machine).stored(&error)->handles.size(), 1);
    }

    void changesAnswerLaterAndNotifyInProcess()
    {
        TestMachine machine;
        putContacts(machine, {kAva, kDario});
        RulesChanged changed;
        auto& list = Platform::blockList();

        Answer added;
        list.addHandle({Kind::other, u"chat:someone"_qs}, added.reply());
        QTRY_VERIFY(added.hasArrived());
        QVERIFY(!added.error);
        QVERIFY(added.thread != QThread::currentThread());
        // Waited for separately, because the reply having arrived does not say that the
        // notification has.
        QTRY_COMPARE(changed.count, 1);

        // Blocking again changes nothing and tells nobody.
        Answer again;
        list.addHandle({Kind::other, u"chat:someone"_qs}, again.reply());
        QTRY_VERIFY(again.hasArrived());
        QVERIFY(!again.error);

        // A handle is removed by its own kind only.
        Answer wrongKind;
        list.removeHandle({Kind::emailAddress, u"chat:someone"_qs}, wrongKind.reply());
        QTRY_VERIFY(wrongKind.hasArrived());
        QCOMPARE(wrongKind.error->code, int(Platform::BlockList::notBlocked));
        Answer removed;
        list.removeHandle({Kind::other, u"chat:someone"_qs}, removed.reply());
        QTRY_VERIFY(removed.hasArrived());
        QVERIFY(!removed.error);
        // One for the block and one for the removal. The repeated block and the removal under the
        // wrong kind add nothing to the total.
        QTRY_COMPARE(changed.count, 2);

        Answer unknown;
        list.addContact(Platform::Contact{u"nobody"_qs, {}, {}, {}, {}, {}}, unknown.reply());
        QTRY_VERIFY(unknown.hasArrived());
        QCOMPARE(unknown.error->code, int(Platform::BlockList::invalid));

        // A blocked contact the store forgot comes back with its identifier only.
        QVERIFY(!blockList(machine).blockContact(u"dario"_qs));
        QVERIFY(!blockList(machine).blockContact(u"ava"_qs));
        // putContacts() keeps contacts it is not given, so the file has to go for the store to
        // forget dario.
        QFile::remove(machine.path() + u"/contacts.json"_qs);
        putContacts(machine, {kAva});
        QMutex mutex;
        std::optional<QList<Platform::Contact>> blocked;
        // The callback writes to locals by reference, so the test must wait for it before they go
        // out of scope.
        list.blockedContacts([&](std::optional<QList<Platform::Contact>> contacts, std::optional<Platform::Error>) {
            QMutexLocker lock(&mutex);
            blocked = contacts;
        });
        // Takes the lock for each look, so blocked is not read while the callback assigns it.
        QTRY_VERIFY([&] { QMutexLocker lock(&mutex); return blocked.has_value(); }());
        // The order is that of blocking, dario before ava.
        QCOMPARE(*blocked, (QList<Platform::Contact>{Platform::Contact{u"dario"_qs, {}, {}, {}, {}, {}}, kAva}));
    }

    void controlsFailAndHold()
    {
        TestMachine machine;
        auto& controls = blockList(machine).controls();
        auto& list = Platform::blockList();

        // Arms a single failure: the same handle is accepted further down without disarming
        // anything.
        controls.failNext(Call::addHandle);
        Answer failed;
        list.addHandle({Kind::phoneNumber, u"4155550132"_qs}, failed.reply());
        QTRY_VERIFY(failed.hasArrived());
        QCOMPARE(failed.error->code, int(Platform::BlockList::unwritable));
        // The failure comes before anything is written, so not even an empty file appears.
        QVERIFY(!QFile::exists(machine.path() + u"/blocklist.json"_qs));

        controls.hold(Call::addHandle);
        Answer held;
        list.addHandle({Kind::phoneNumber, u"4155550132"_qs}, held.reply());
        // Waits until the call has reached the hold. Checking hasArrived() earlier could pass
        // merely because the call was still on its way.
        QTRY_COMPARE(controls.waiting(), 1);
        QVERIFY(!held.hasArrived());
        controls.release(Call::addHandle);
        QTRY_VERIFY(held.hasArrived());
        QVERIFY(!held.error);
    }

    void dovractlVerbs()
    {
        TestMachine machine;
        RulesChanged changed;
        QString out;
        QString err;
        QCOMPARE(machine.dovractl({u"contact"_qs, u"add"_qs, u"dario"_qs, u"Dario"_qs, u"No\\vak"_qs, u"--phone"_qs,
                                   u"+1 212 555 0187"_qs, u"--email"_qs, u"\"d,n\"@example.com"_qs}),
                 0);
        QCOMPARE(machine.dovractl({u"contact"_qs, u"list"_qs}, &out), 0);
        // A backslash and a comma inside a value cannot pass for a separator.
        QCOMPARE(out, u"dario\tDario\tNo\\\\vak\t+1 212 555 0187\t\"d\\,n\"@example.com\n"_qs);

        QCOMPARE(machine.dovractl({u"block"_qs, u"add"_qs, u"phone"_qs, u"(800) 555-0199"_qs}), 0);
        QCOMPARE(machine.dovractl({u"block"_qs, u"add"_qs, u"other"_qs, u"chat:someone"_qs}), 0);
        QCOMPARE(machine.dovractl({u"block"_qs, u"add"_qs, u"contact"_qs, u"dario"_qs}), 0);
        QCOMPARE(machine.dovractl({u"block"_qs, u"list"_qs}, &out), 0);
        // Entries appear in the order they were added, with the number as it was typed. A
        // contact's line carries the name as well, escaped as in the contact list.
        QCOMPARE(out, u"phone\t(800) 555-0199\nother\tchat:someone\ncontact\tdario\tDario No\\\\vak\n"_qs);
        // The running process hears of each change.
        machine.platform().systemCenter().pollJournal();
        // Three block commands, three notifications; the earlier "contact add" does not count,
        // since it leaves the block list alone.
        QTRY_COMPARE(changed.count, 3);

        QCOMPARE(machine.dovractl({u"block"_qs, u"remove"_qs, u"other"_qs, u"chat:someone"_qs}), 0);
        QCOMPARE(machine.dovractl({u"block"_qs, u"remove"_qs, u"contact"_qs, u"dario"_qs}), 0);
        QCOMPARE(machine.dovractl({u"block"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out, u"phone\t(800) 555-0199\n"_qs);

        // Refusals: one line each, nothing changed.
        const QList<QStringList> refused{
            {u"block"_qs, u"add"_qs, u"fax"_qs, u"123"_qs},
            {u"block"_qs, u"add"_qs, u"contact"_qs, u"nobody"_qs},
            {u"block"_qs, u"remove"_qs, u"email"_qs, u"(800) 555-0199"_qs},
            {u"contact"_qs, u"add"_qs, u"x"_qs, u"X"_qs, u"Y"_qs, u"--fax"_qs, u"1"_qs},
        };
        // In order: a kind that does not exist, a contact the store does not know, a number that
        // is blocked as a phone but not as an email, and an unknown option.
        for (const QStringList& args : refused) {
            QCOMPARE(machine.dovractl(args, &out, &err), 1);
            QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        }
        QCOMPARE(machine.dovractl({u"block"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(out, u"phone\t(800) 555-0199\n"_qs);
    }
};

// Runs with a QCoreApplication only, as nothing here needs a GUI. The .moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSimulatedBlockList)
#include "tst_SimulatedBlockList.moc"
