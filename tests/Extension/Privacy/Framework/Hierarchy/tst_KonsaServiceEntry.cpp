// Switchable consents of the tree lists against the simulated platform: every road of a change
// (towards an indirect object, plain, bookmarks) after an administrator's authorization, what
// each failure leaves behind, and the tree rows' ids, pruning and removal.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Support/AlertManager.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/ActionLog.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedRevocableBookmarkService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceEntry.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

// Given to addUser in initTestCase and typed again by the prompt answers in roads and
// plainWriteOffersToQuitOnlyAfterWrite. Both sides have to use the same value, or the
// authorization would be refused and the rows that expect a write would fail.
const QByteArray kAdminPassword = "correct horse";

// Travels through the data table as an int and is cast back with Road(road) in the two switches of
// roads. indirectOtherCase shares the setup and the checks of indirect and differs in one thing:
// the service name is lowercased before the entry is built.
enum class Road { indirect, indirectOtherCase, plain, bookmark };

} // namespace

// One simulated machine serves the whole class, so tests can see each other's leftovers. cleanup
// clears consents and alerts between them, but bookmarks, installed apps and the platform's action
// log carry on; a test that counts such things has to compare with a value taken before its own
// step.
class TestKonsaServiceEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    // Borrowed from the machine, which owns the service; it is valid from initTestCase until
    // cleanupTestCase resets the machine.
    Simulated::SimulatedKonsaService* konsa = nullptr;
    QString editor;      // the controlling app
    QString mailer;      // the controlled app
    QString tool;        // an executable that is no bundle: plain writes go by its path only

    // The stored value of the automation consent of the editor towards the mailer, or -1.
    int storedPair()
    {
        // Records of this service may lack a subject or an indirect object, so both optionals are
        // tested before they are read. The first record naming both apps decides the result.
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(kKonsaServiceOrvaneEvents)) {
            if (record->subject && record->subject->identifier == u"com.test.editor"_qs && record->indirectObject
                && record->indirectObject->identifier == u"com.test.mailer"_qs)
                return record->authorizationValue;
        }
        return -1;
    }
    // Looks the tool's record up by the attributed path, not by the subject identifier. The -1 for
    // "no record" keeps a consent that was removed apart from one that was set to None, so roads
    // can insist on the latter.
    int storedPlain()
    {
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords(kKonsaServiceSystemPolicyDesktopFolder)) {
            if (record->subjectAttributedEntityPath == tool)
                return record->authorizationValue;
        }
        return -1;
    }
    // Builds the record an entry for the indirect road is given: the path is that of the
    // controlling app, the two optionals name the controlling and the controlled app. Passing
    // std::nullopt for either leaves that identity out, which is how roads reaches the two
    // "Missing ... identity" cases.
    static KonsaRecord pairRecord(std::optional<QString> subject, std::optional<QString> indirect, const QString& path)
    {
        KonsaRecord record;
        record.identifier = path;
        record.identifierType = KonsaIdentifierType::path;
        record.access = KonsaAccess::full;
        record.subjectIdentityBundleIdentifier = std::move(subject);
        record.indirectObjectIdentityBundleIdentifier = std::move(indirect);
        return record;
    }

private slots:
    // Order matters here: the konsa pointer needs the machine, and the app paths come from
    // installing into its workspace. The administrator created here is the one whose name and
    // password later answer the prompts.
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        QString error;
        QVERIFY2(machine->platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error),
                 qPrintable(error));
        editor = machine->platform().workspace().installApplication(u"com.test.editor"_qs, u"Editor"_qs);
        mailer = machine->platform().workspace().installApplication(u"com.test.mailer"_qs, u"Mailer"_qs);
        QDir().mkpath(machine->path() + u"/tools"_qs);
        tool = machine->path() + u"/tools/sync-tool"_qs;
        // The tool has to be a real file with an executable bit but without a bundle around it, so
        // that a write for it can name nothing but its path.
        QFile file(tool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The bit is added to the permissions the file already has, so the owner keeps read and
        // write access.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // Runs after each test function and also after each data row, so every row of roads starts
    // without stored consents.
    void cleanup()
    {
        // The subject is dereferenced unchecked: a record stored by a test must have one, as those
        // built with Stored::make here do.
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords())
            konsa->remove(record->service, *record->subject);
        // Without this a quit prompt queued by one test would still be counted in the alert list
        // of a later one.
        AlertManager::shared().resetForTesting();
    }

    void cleanupTestCase() { machine.reset(); }

    // Each road of a change, switched off: what reaches the platform, what the entry then
    // stores, and that the row is handed back exactly once. The switch shows the stored state
    // again whenever nothing was applied.
    void roads_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("failure");  // "", "cancel", "write", "noSubject", "noIndirect", "noApp", "revoke"
        // False means that the stored state has to survive: the consent stays Full or the bookmark
        // stays listed, and the entry goes back to on.
        QTest::addColumn<bool>("applied");
        // Compared as a prefix against the captured messages. An empty string skips the check, so
        // such a row says nothing about what is logged.
        QTest::addColumn<QString>("logLine");  // a line (or the start of one) the road logs
        QTest::newRow("indirect object") << int(Road::indirect) << "" << true << "Subject ID: com.test.editor. Indirect Object ID: com.test.mailer.";
        // Takes the same road; the database knows its services by their exact names only.
        QTest::newRow("service named in other case") << int(Road::indirectOtherCase) << "" << false << "Subject ID: com.test.editor. Indirect Object ID: com.test.mailer.";
        QTest::newRow("authorization cancelled") << int(Road::indirect) << "cancel" << false << "";
        QTest::newRow("no subject identity") << int(Road::indirect) << "noSubject" << false << "Missing subject identity bundle identifier!";
        QTest::newRow("no indirect identity") << int(Road::indirect) << "noIndirect" << false << "Missing indirect object identity bundle identifier!";
        QTest::newRow("controlled app gone") << int(Road::indirect) << "noApp" << false << "Missing required info! (Subject URL: file://";
        QTest::newRow("indirect write refused") << int(Road::indirect) << "write" << false << "KonsaAccessSetForIndirectObject failed for ";
        QTest::newRow("plain") << int(Road::plain) << "" << true << "";
        QTest::newRow("plain write fails") << int(Road::plain) << "write" << false << "";
        QTest::newRow("bookmarks revoked") << int(Road::bookmark) << "" << true << "";
        QTest::newRow("revocation fails") << int(Road::bookmark) << "revoke" << false << "revokeAllBookmarks failed for com.test.editor";
    }

    // Each row runs in four steps: store the consent or bookmark, build the matching entry in the
    // on state, arrange the prompt's answer and the failure, then ask for off and compare the
    // entry with the platform. The failure string is read in two places: the identity cases change
    // the record handed to the entry, the others change how the platform reacts.
    void roads()
    {
        QFETCH(int, road);
        QFETCH(QString, failure);
        QFETCH(bool, applied);
        QFETCH(QString, logLine);

        auto& platform = machine->platform();
        std::unique_ptr<KonsaServiceEntry> entry;
        // Stored for every road, though it is checked for the two indirect ones alone. It always
        // names the installed mailer, so in the "controlled app gone" row storedPair still finds
        // it and has to see Full.
        Stored pair = Stored::make(kKonsaServiceOrvaneEvents, {u"com.test.editor"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                   Platform::kKonsaAuthorizationFull);
        pair.indirectObject = Platform::KonsaIdentity{u"com.test.mailer"_qs, Platform::kKonsaIdentityBundleIdentifier};
        QCOMPARE(konsa->put(pair), Simulated::SimulatedKonsaService::WriteResult::Done);
        switch (Road(road)) {
        case Road::indirect:
        case Road::indirectOtherCase: {
            // With the lowercased name the road is still recognised and logs both IDs, but no
            // stored record goes by that name. The pair under the exact name therefore stays Full,
            // and the row expects applied to be false.
            const QString service = Road(road) == Road::indirect ? kKonsaServiceOrvaneEvents : kKonsaServiceOrvaneEvents.toLower();
            // com.test.uninstalled is never installed in initTestCase, so there is no application
            // to be found for it.
            const QString indirectID = failure == u"noApp"_qs ? u"com.test.uninstalled"_qs : u"com.test.mailer"_qs;
            // Note the two directions: the entry's own path is the controlled app (mailer), while
            // the path inside the record is the controlling one (editor).
            entry = std::make_unique<KonsaServiceEntry>(
                true, u"Mailer"_qs, service, false, false, mailer,
                pairRecord(failure == u"noSubject"_qs ? std::nullopt : std::optional<QString>(u"com.test.editor"_qs),
                           failure == u"noIndirect"_qs ? std::nullopt : std::optional<QString>(indirectID), editor));
            break;
        }
        case Road::plain:
            QCOMPARE(konsa->put(Stored::make(kKonsaServiceSystemPolicyDesktopFolder, {tool, Platform::kKonsaIdentityPath},
                                             Platform::kKonsaAuthorizationFull)),
                     Simulated::SimulatedKonsaService::WriteResult::Done);
            entry = std::make_unique<KonsaServiceEntry>(true, u"DESKTOP_FOLDER"_qs, kKonsaServiceSystemPolicyDesktopFolder,
                                                        false, false, tool, std::nullopt);
            break;
        case Road::bookmark:
            // For a bookmark entry the service argument carries the bundle identifier of the app
            // whose bookmarks are given up, and the fifth argument marks the entry as a bookmark.
            QVERIFY(platform.bookmarks().addBookmark(u"com.test.editor"_qs, u"/Homes/sam/Notes.txt"_qs));
            entry = std::make_unique<KonsaServiceEntry>(true, u"Notes.txt"_qs, u"com.test.editor"_qs, false, true,
                                                        editor, std::nullopt);
            break;
        }

        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        // The reply is laid out beforehand because nothing in the test can answer a prompt once
        // the request is running.
        if (failure == u"cancel"_qs)
            platform.prompts().cancelNextPrompt();
        else
            platform.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        // Armed after the puts above, so that the next write is the one made by the entry and not
        // part of the setup.
        if (failure == u"write"_qs)
            konsa->failNextWrite();
        if (failure == u"revoke"_qs)
            platform.bookmarks().failNextRevocation();

        const QString revocation = u"revoke bookmarks of com.test.editor: /Homes/sam/Notes.txt"_qs;
        // The action log is shared by all rows, so the difference is what counts. After "bookmarks
        // revoked" it holds one such line already; "revocation fails" then expects 1 - 1 = 0 new
        // ones.
        const qsizetype revocationsBefore = platform.actions().recorded().count(revocation);
        LogCapture log;
        int completions = 0;
        entry->requestState(false, [&completions] { ++completions; });
        // Checked right after the call, before the event loop runs again: the request must mark
        // the entry busy at once, and the outcome arrives later.
        QVERIFY(entry->processing());
        QVERIFY(!entry->shownState());  // the switch shows the request meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(!entry->processing(), 30000);
        // Gives a second, mistaken completion time to arrive, which the count of exactly one would
        // then catch.
        QTest::qWait(20);
        QCOMPARE(completions, 1);
        // Off was requested, so an applied change ends in false. For "authorization cancelled"
        // applied is false and the state has to read true again.
        QCOMPARE(entry->state(), !applied);
        QCOMPARE(entry->shownState(), entry->state());
        if (!logLine.isEmpty()) {
            const QStringList lines = log.messages();
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(logLine); }),
                     qPrintable(lines.join(u'\n')));
        }

        switch (Road(road)) {
        case Road::indirect:
        case Road::indirectOtherCase:
            QCOMPARE(storedPair(), applied ? int(Platform::kKonsaAuthorizationNone) : int(Platform::kKonsaAuthorizationFull));
            break;
        case Road::plain:
            QCOMPARE(storedPlain(), applied ? int(Platform::kKonsaAuthorizationNone) : int(Platform::kKonsaAuthorizationFull));
            break;
        case Road::bookmark:
            QCOMPARE(platform.bookmarks().bookmarks(u"com.test.editor"_qs).isEmpty(), applied);
            QCOMPARE(platform.actions().recorded().count(revocation) - revocationsBefore, applied ? 1 : 0);
            break;
        }
        host.unregisterHost();
    }

    // Nothing to apply: the same state again, or a bookmark entry turned on (bookmarks can only
    // be given up). No prompt, no write, the row handed back at once.
    void nothingToApply()
    {
        auto& platform = machine->platform();
        QVERIFY(platform.bookmarks().addBookmark(u"com.test.mailer"_qs, u"/Homes/sam/Letter.txt"_qs));
        // No consent is stored for this pair; the entry's state comes from the first constructor
        // argument, which is already the state requested below.
        KonsaServiceEntry same(true, u"Mailer"_qs, kKonsaServiceOrvaneEvents, false, false, mailer,
                               pairRecord(u"com.test.editor"_qs, u"com.test.mailer"_qs, editor));
        KonsaServiceEntry bookmark(false, u"Letter.txt"_qs, u"com.test.mailer"_qs, false, true, mailer, std::nullopt);
        const int prompts = platform.prompts().promptsBegun();
        int completions = 0;
        same.requestState(true, [&] { ++completions; });
        bookmark.requestState(true, [&] { ++completions; });
        // Compared before any waiting, so both completions must have been called from within
        // requestState itself.
        QCOMPARE(completions, 2);
        // A prompt started late would show up in this time and raise the count taken before the
        // requests.
        QTest::qWait(50);
        QCOMPARE(platform.prompts().promptsBegun(), prompts);
        QVERIFY(!bookmark.state());
        QVERIFY(!bookmark.shownState());
        QVERIFY(!bookmark.processing());
        QCOMPARE(platform.bookmarks().bookmarks(u"com.test.mailer"_qs), QStringList{u"/Homes/sam/Letter.txt"_qs});
    }

    // A plain write that returns a quit prompt queues it with the change; a failed one queues none.
    void plainWriteOffersToQuitOnlyAfterWrite()
    {
        auto& platform = machine->platform();
        // The app has to be running, otherwise there would be nothing to quit and no alert to
        // expect after the successful write.
        QVERIFY(platform.workspace().launchApplication(u"com.test.editor"_qs));
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        // A profile forces the app's microphone consent: neither its bundle nor its path takes
        // the write.
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceMicrophone, {u"com.test.editor"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                         Platform::kKonsaAuthorizationNone, /*managed*/ true)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        // The failing write comes first on purpose. Alerts are not reset between the two passes,
        // so the list must go from 0 to 1; in the other order the alert of the good write would
        // still be there when 0 is expected.
        for (const bool fail : {true, false}) {
            // The camera has no stored record, so nothing forced stands in the way of that write.
            // Both entries start switched off.
            KonsaServiceEntry entry(false, u"MICROPHONE"_qs, fail ? kKonsaServiceMicrophone : kKonsaServiceCamera, false,
                                    false, editor, std::nullopt);
            platform.prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
            entry.setState(true);
            QTRY_VERIFY_WITH_TIMEOUT(!entry.processing(), 30000);
            QCOMPARE(entry.state(), !fail);
            QCOMPARE(AlertManager::shared().alertTitleList().size(), fail ? 0 : 1);
        }
        host.unregisterHost();
    }

    void rowIds()
    {
        auto* app = new ApplicationItem(editor, u"Editor"_qs, false, true, {});
        RowDescription parent(app, nullptr, QList<RowDescription*>{});
        QCOMPARE(parent.id(), editor);
        RowDescription child(nullptr, new KonsaServiceEntry(true, u"Mailer"_qs, kKonsaServiceOrvaneEvents, false, false,
                                                            mailer, std::nullopt),
                             std::nullopt);
        // A service row joins path, service name and display name with hyphens. The path alone
        // would not do, since several services can belong to one app, as the children in
        // removeRecursively show.
        QCOMPARE(child.id(), mailer + u"-kKonsaServiceOrvaneEvents-Mailer"_qs);
        QCOMPARE(RowDescription(nullptr, nullptr, std::nullopt).id(), u"???"_qs);
        QVERIFY(!parent.expanded());
    }

    // Pruning keeps the other children in order; a row without children is left alone.
    void pruning()
    {
        auto entryRow = [](const QString& name, const QString& service, bool bookmark) {
            return new RowDescription(nullptr, new KonsaServiceEntry(true, name, service, false, bookmark, u"/a"_qs, std::nullopt),
                                      std::nullopt);
        };
        // The two kinds to prune stand first and third, with rows to keep after each, so a wrong
        // index or a changed order shows up in the names: four rows, then three, then two. The
        // file provider service is spelled in capitals and still has to be recognised.
        RowDescription parent(new ApplicationItem(editor, u"Editor"_qs, false, true, {}), nullptr,
                              QList<RowDescription*>{entryRow(u"Domain"_qs, u"KKONSASERVICEFILEPROVIDERDOMAIN"_qs, false),
                                                     entryRow(u"Desktop"_qs, kKonsaServiceSystemPolicyDesktopFolder, false),
                                                     entryRow(u"Notes"_qs, u"com.test.editor"_qs, true),
                                                     entryRow(u"Documents"_qs, kKonsaServiceSystemPolicyDocumentsFolder, false)});
        // Asks the parent for its children on each call, because pruning changes them.
        auto names = [&parent] {
            QStringList out;
            for (const RowDescription* row : *parent.children())
                out.append(row->service()->name());
            return out;
        };
        parent.removeFileProviderChildren();
        QCOMPARE(names(), (QStringList{u"Desktop"_qs, u"Notes"_qs, u"Documents"_qs}));
        parent.removeBookmarkChildren();
        QCOMPARE(names(), (QStringList{u"Desktop"_qs, u"Documents"_qs}));
        RowDescription leaf(nullptr, nullptr, std::nullopt);
        leaf.removeFileProviderChildren();
        leaf.removeBookmarkChildren();
        // Still no child list at all, as opposed to an empty one.
        QVERIFY(!leaf.children());
    }

    // Removing an app forgets each child's consent by the child's path and revokes the
    // bookmarks of a bookmark child; the app row has nothing of its own.
    void removeRecursively()
    {
        auto& platform = machine->platform();
        for (const QString& service : {kKonsaServiceSystemPolicyDesktopFolder, kKonsaServiceSystemPolicyDocumentsFolder})
            QCOMPARE(konsa->put(Stored::make(service, {editor, Platform::kKonsaIdentityPath}, Platform::kKonsaAuthorizationFull)),
                     Simulated::SimulatedKonsaService::WriteResult::Done);
        // A control record: another app and a service that none of the children has. It must
        // outlive the removal.
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceCamera, {mailer, Platform::kKonsaIdentityPath}, Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
        QVERIFY(platform.bookmarks().addBookmark(u"com.test.editor"_qs, u"/Homes/sam/Notes.txt"_qs));
        auto entryRow = [this](const QString& service, bool bookmark) {
            return new RowDescription(nullptr, new KonsaServiceEntry(true, service, service, false, bookmark, editor, std::nullopt),
                                      std::nullopt);
        };
        RowDescription parent(new ApplicationItem(editor, u"Editor"_qs, false, true, {}), nullptr,
                              QList<RowDescription*>{entryRow(kKonsaServiceSystemPolicyDesktopFolder, false),
                                                     entryRow(kKonsaServiceSystemPolicyDocumentsFolder, false),
                                                     entryRow(u"com.test.editor"_qs, true)});
        // Runs the event loop until the coroutine has finished; the checks that follow rely on the
        // removal being complete.
        QCoro::waitFor(parent.removeRecursively());
        QVERIFY(konsa->allRecords(kKonsaServiceSystemPolicyDesktopFolder).isEmpty());
        QVERIFY(konsa->allRecords(kKonsaServiceSystemPolicyDocumentsFolder).isEmpty());
        QCOMPARE(konsa->allRecords(kKonsaServiceCamera).size(), 1);  // untouched
        QVERIFY(platform.bookmarks().bookmarks(u"com.test.editor"_qs).isEmpty());
    }
};

// The tests create a QWindow, which needs a GUI application object; QTEST_MAIN sets one up before
// the tests run when the Qt GUI module is in use.
QTEST_MAIN(TestKonsaServiceEntry)
#include "tst_KonsaServiceEntry.moc"
