// What an export replaces, through the platform's save panel as a person uses it: only what the
// user agreed to in the panel's question, as it was when asked; a link only where the kernel
// would follow it, the question naming the file it replaces; a file the user may not write said
// in the question. Rows marked for an ordinary user run again as `nobody` where the suite runs as
// the superuser (whom a file's permissions do not stop).

#include "ExportView.h"
#include "OrdinaryUser.h"

#include "Support/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The row runs as it stands in this process, or, for an ordinary user where this process is the
// superuser, in a process of its own as `nobody` (with the environment given): false when it ran
// there, so that this process stops.
bool runsHere(bool ordinary, const QStringList& environment = {})
{
    if (!ordinary || OrdinaryUser::isThisProcess())
        return true;
    const OrdinaryUser::Run run = OrdinaryUser::runRow(environment);
    if (run.outcome == OrdinaryUser::Run::Outcome::skipped)
        QTest::qSkip(qPrintable(run.output), __FILE__, __LINE__);
    else
        QTest::qVerify(run.outcome == OrdinaryUser::Run::Outcome::passed, "the row as nobody", qPrintable(run.output),
                       __FILE__, __LINE__);
    return false;
}

// Where the superuser leaves a shared folder for a row run as `nobody`.
constexpr char kSharedBase[] = "SENTIVA_TEST_SHARED_BASE";

// A folder that everyone may write in, sticky (as /tmp), owned by the superuser, in `base`, with
// a link named report.json that another user owns, to `mine`.
bool shareWithALinkOfAnother(const QString& base, const QString& mine, unsigned other)
{
    const QString shared = base + u"/shared"_qs;
    const QByteArray link = QFile::encodeName(shared + u"/report.json"_qs);
    return QDir().mkpath(shared) && ::chmod(QFile::encodeName(shared).constData(), 01777) == 0
           && QFile::link(mine, QFile::decodeName(link)) && ::lchown(link.constData(), other, other) == 0;
}

// Something else put at the place, as another process would: in one step, by a rename.
bool swapFor(const QString& place, const QString& linkTo)
{
    const QString beside = place + u".new"_qs;
    if (linkTo.isEmpty() ? !FileBytes::write(beside, "another") : !QFile::link(linkTo, beside))
        return false;
    return ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(place).constData()) == 0;
}

} // namespace

class TestExportReplacing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void users_data()
    {
        QTest::addColumn<bool>("ordinary");
        QTest::newRow("this user") << false;
        QTest::newRow("an ordinary user") << true;
    }

    // What is at the place when the user agrees is what is replaced: swapped meanwhile (while
    // the question is up) for a link to another file of the user's, or for another file, it stays
    // as it came, the file it leads to untouched, and the save fails saying why.
    void onlyWhatTheUserAgreedToIsReplaced_data()
    {
        QTest::addColumn<bool>("ordinary");
        QTest::addColumn<QString>("swap");  // "link": a link to ~/victim.txt; "file": another file
        QTest::newRow("a link, this user") << false << u"link"_qs;
        QTest::newRow("a link, an ordinary user") << true << u"link"_qs;
        QTest::newRow("another file") << false << u"file"_qs;
    }
    void onlyWhatTheUserAgreedToIsReplaced()
    {
        QFETCH(bool, ordinary);
        QFETCH(QString, swap);
        if (!runsHere(ordinary))
            return;
        TemporaryDocuments documents;
        const QString existing = documents.filePath(u"existing.json"_qs);
        const QString victim = documents.home() + u"/victim.txt"_qs;
        QVERIFY(FileBytes::write(existing, "old") && FileBytes::write(victim, "victim"));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        retype(u"existing.json"_qs);
        const QString question = SavePanelWindow::pressWhileAsked(Qt::Key_Return, [&] {
            QVERIFY(swapFor(existing, swap == u"link" ? victim : QString()));
            SavePanelWindow::answer(QMessageBox::Yes);
        });
        QVERIFY2(question.contains(u"“existing.json” already exists"_qs), qPrintable(question));
        QTRY_VERIFY(!f.failure().isEmpty());
        QVERIFY2(f.failure().contains(u"what is there now is not what you agreed to replace; it was kept as it is"_qs),
                 qPrintable(f.failure()));
        QCOMPARE(FileBytes::read(victim), QByteArray("victim"));
        if (swap == u"link")
            QCOMPARE(QFileInfo(existing).symLinkTarget(), victim);
        else
            QCOMPARE(FileBytes::read(existing), QByteArray("another"));
        QCOMPARE(QDir(documents.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"existing.json"_qs});
    }

    // A link that another user owns in a folder that everyone may write in (sticky, as /tmp),
    // leading to a file of the user's, is not followed, as the kernel would not follow it: the
    // panel says so and stays, to choose another name; the user's file is untouched.
    void anotherUsersLinkInASharedFolderIsNotFollowed_data() { users_data(); }
    void anotherUsersLinkInASharedFolderIsNotFollowed()
    {
        QFETCH(bool, ordinary);
        // The user's file, and the shared folder beside it, made by the superuser: for `nobody`,
        // the link is a third user's, the folder the superuser's.
        if (ordinary && !OrdinaryUser::isThisProcess()) {
            QTemporaryDir prepared;
            const QString mine = prepared.filePath(u"mine.txt"_qs);
            QVERIFY(FileBytes::write(mine, "mine")
                    && ::chown(QFile::encodeName(mine).constData(), OrdinaryUser::kId, OrdinaryUser::kId) == 0
                    && ::chmod(QFile::encodeName(prepared.path()).constData(), 0755) == 0
                    && shareWithALinkOfAnother(prepared.path(), mine, 1));
            runsHere(ordinary, {QString::fromLatin1(kSharedBase) + u'=' + prepared.path()});
            QCOMPARE(FileBytes::read(mine), QByteArray("mine"));
            return;
        }

        TemporaryDocuments documents;
        QString base = documents.home();
        QString mine = documents.filePath(u"mine.txt"_qs);
        if (ordinary) {
            base = qEnvironmentVariable(kSharedBase);
            mine = base + u"/mine.txt"_qs;
            if (!QFileInfo(base + u"/shared/report.json"_qs).isSymLink())
                QSKIP("a link of another user's is made by the superuser only");
        } else {
            if (OrdinaryUser::isThisProcess())
                QSKIP("a link of another user's is made by the superuser only");
            QVERIFY(FileBytes::write(mine, "mine") && shareWithALinkOfAnother(base, mine, OrdinaryUser::kId));
        }
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        retype(base + u"/shared/report.json"_qs);
        const QString said = SavePanelWindow::save(true);
        QVERIFY2(said.contains(u"“report.json” is another user's link in a folder that everyone may write in"_qs), qPrintable(said));
        QVERIFY(SavePanelWindow::shown());
        SavePanelWindow::answer(QMessageBox::Ok);
        QTRY_VERIFY(!SavePanelWindow::question());
        QCOMPARE(FileBytes::read(mine), QByteArray("mine"));
        QCOMPARE(QFileInfo(base + u"/shared/report.json"_qs).symLinkTarget(), mine);

        retype(u"elsewhere.json"_qs);
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.ended());
        QCOMPARE(FileBytes::read(documents.filePath(u"elsewhere.json"_qs)), kReport);
        QCOMPARE(FileBytes::read(mine), QByteArray("mine"));
    }

    // A file the user may not write (read-only, 0444) is said so in the question before it is
    // replaced; the superuser, who may write it, is asked as for any file. Agreed, it is replaced
    // and keeps its permissions.
    void aReadOnlyFileIsSaidInTheQuestion_data() { users_data(); }
    void aReadOnlyFileIsSaidInTheQuestion()
    {
        QFETCH(bool, ordinary);
        if (!runsHere(ordinary))
            return;
        TemporaryDocuments documents;
        const QString locked = documents.filePath(u"locked.json"_qs);
        QVERIFY(FileBytes::write(locked, "old"));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0444) == 0);
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        retype(u"locked.json"_qs);
        const QString question = SavePanelWindow::save(false);
        QVERIFY2(question.contains(u"“locked.json” already exists"_qs), qPrintable(question));
        QCOMPARE(question.contains(u"read-only"_qs), OrdinaryUser::isThisProcess());
        QCOMPARE(FileBytes::read(locked), QByteArray("old"));

        QVERIFY(!SavePanelWindow::save(true).isEmpty());
        QTRY_VERIFY(f.ended());
        QCOMPARE(f.failure(), QString());
        QCOMPARE(FileBytes::read(locked), kReport);
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(locked).constData(), &status) == 0);
        QCOMPARE(status.st_mode & 07777, 0444u);
    }

    // A save removes the temporaries that earlier saves of that file left when they were killed
    // halfway (hidden, the file's name and eight hexadecimal digits): those no writer holds and
    // that were last written over a minute ago. A temporary a writer still holds, one just
    // written, and any other file stay.
    void staleTemporariesAreRemovedAtTheNextSave()
    {
        TemporaryDocuments documents;
        const QStringList stale{u".Report.json.0badc0de"_qs, u".Report.json.12345678"_qs};
        const QString held = u".Report.json.89abcdef"_qs;
        const QString fresh = u".Report.json.fedcba98"_qs;
        const QStringList others{u".Other.json.01234567"_qs, u".Report.json.0BADC0DE"_qs, u".Report.json.0badc0d"_qs,
                                 u"Report.json.0badc0de"_qs};
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString& name : stale + others + QStringList{held, fresh}) {
            QFile file(documents.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("partial") == 7 && file.flush());
            if (name != fresh)
                QVERIFY(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
        }
        // A writer at work, as a save holds its temporary.
        const int writer = ::open(QFile::encodeName(documents.filePath(held)).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0 && ::flock(writer, LOCK_EX) == 0);
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.ended());
        ::close(writer);
        QCOMPARE(FileBytes::read(documents.filePath(u"Report.json"_qs)), kReport);
        QStringList left = others + QStringList{held, fresh, u"Report.json"_qs};
        left.sort();
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
    }
};

QTEST_MAIN(TestExportReplacing)
#include "tst_ExportReplacing.moc"
