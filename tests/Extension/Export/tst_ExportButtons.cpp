// The export buttons: every road of an export ends with the button enabled; files are written
// whole or not at all, and in place of a file only where the user agreed to replace it; a failed
// save is kept for the user to answer; bytes that are not UTF-8 are an error, not an empty file.

#include "FileBytes.h"
#include "FullDisk.h"
#include "LogCapture.h"

#include "Export/FileExportButton.h"
#include "Export/JSONDataExportButton.h"
#include "Export/JsonDocument.h"
#include "Support/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

// Answers the save dialog as a test says.
class ScriptedPresenter : public FileExporterPresenter {
public:
    // Keeps the completion instead of calling it, so the button stays busy with an open dialog
    // until the test calls answer(). Each call also adds a name to the list, which lets a test
    // count the dialogs.
    void present(const QString& defaultFilename, Completion completion) override
    {
        proposed.append(defaultFilename);
        pending = std::move(completion);
    }
    // Empties pending before the call runs. A completion that opens the next dialog can then store
    // a new one without losing it, and a later wait on pending can't be met by an answer already
    // given.
    void answer(const Outcome& outcome) { std::exchange(pending, {})(outcome); }
    QStringList proposed;
    Completion pending;
};

// What the save panel answers for the place when the user agreed to replace what it found there.
FileExportWriter::Agreed agreed(const QString& path, bool replacing)
{
    // The place is looked up at the moment of the call, so the file or link must already be there
    // when a test builds its answer.
    const Platform::SafeFile::Occupant found = Platform::SafeFile::occupantOf(path);
    const bool something = found.kind == Platform::SafeFile::Occupant::Kind::File
                           || found.kind == Platform::SafeFile::Occupant::Kind::Other;
    // Gives nullopt both when nothing was found and when replacing is false. The second case lets
    // a test have a file in place that the user never agreed to replace.
    return replacing && something ? FileExportWriter::Agreed(found) : std::nullopt;
}

// An action that hands out what the test sets, when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// A file that can't be opened reads as "<missing>", which keeps it apart from one that exists and
// is empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the rows for the
// slot it is named after.
class TestExportButtons : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the catalogue is loaded before any test compares the
    // wording of a message.
    void initTestCase() { loadCatalogue(); }

    void documentReading()
    {
        QCOMPARE(JsonDocument::read(std::nullopt).text(), QString());
        QCOMPARE(JsonDocument::read(QByteArray("{\"a\":1}")).text(), u"{\"a\":1}"_qs);
        // The literal is split because b is a hex digit: written together, the escape would
        // swallow it. read() puts U+FFFD in place of the bad byte, while decode() and checked()
        // give nothing for the same bytes.
        QCOMPARE(JsonDocument::read(QByteArray("a\xff" "b")).text(), u"a\uFFFDb"_qs);
        QVERIFY(!JsonDocument::decode(QByteArray("a\xff" "b")));
        QCOMPARE(JsonDocument::decode(QByteArray("\xc3\xa9")), std::optional<QString>(u"\u00e9"_qs));
        // The way back: the one character U+00E9 becomes the two bytes C3 A9.
        QCOMPARE(JsonDocument{u"\u00e9"_qs}.fileContents(), QByteArray("\xc3\xa9"));
        QVERIFY(!JsonDocument::checked(QByteArray("a\xff" "b")));
        QCOMPARE(JsonDocument::checked(QByteArray("\xc3\xa9"))->text(), u"\u00e9"_qs);
    }

    // Every row must give nine values in the order of the columns. The answer column is an int
    // rather than the enum so that -1 can stand for a row that never reaches the dialog.
    void roads_data()
    {
        QTest::addColumn<QVariant>("data");        // bytes, or invalid for none
        QTest::addColumn<QString>("actionError");  // the action fails
        QTest::addColumn<int>("answer");           // -1 no dialog, else FileExporterPresenter::Outcome::Kind
        QTest::addColumn<bool>("badPlace");        // the chosen place cannot be written
        QTest::addColumn<QString>("logLine");      // a line that starts so
        QTest::addColumn<bool>("completion");
        QTest::addColumn<QByteArray>("written");   // what the file holds afterwards
        QTest::addColumn<qint64>("room");          // the bytes a file may take (-1: no limit)
        QTest::addColumn<bool>("replacing");       // the user agreed to replace the file there
        const QByteArray report = "{\"report\":[1,2]}";
        const int chosen = int(FileExporterPresenter::Outcome::Kind::chosen);
        const int cancelled = int(FileExporterPresenter::Outcome::Kind::cancelled);
        const int failed = int(FileExporterPresenter::Outcome::Kind::failed);
        QTest::newRow("saved") << QVariant(report) << QString() << chosen << false << u"Exported to file://"_qs << true << report
                               << qint64(-1) << true;
        // Data and an error are both given here; the action below then reports only the error.
        QTest::newRow("action fails") << QVariant(report) << u"no report"_qs << -1 << false
                                      << u"Export failed with error no report"_qs << false << QByteArray("old") << qint64(-1) << true;
        // Neither data nor an error: the export ends without a dialog or a completion, and no log
        // line is expected.
        QTest::newRow("action yields nothing") << QVariant() << QString() << -1 << false << QString() << false << QByteArray("old")
                                               << qint64(-1) << true;
        // The bytes are refused before the dialog opens, hence -1: the user is never asked for a
        // place for a report that can't be saved.
        QTest::newRow("not UTF-8") << QVariant(QByteArray("{\"x\":\"\xff\"}")) << QString() << -1 << false
                                   << u"Export failed with error The report is not valid UTF-8 text."_qs << false << QByteArray("old")
                                   << qint64(-1) << true;
        QTest::newRow("cancelled") << QVariant(report) << QString() << cancelled << false << u"User cancelled export"_qs << false
                                   << QByteArray("old") << qint64(-1) << true;
        // The completion runs after a failure as well as after a save, but not after a cancel. The
        // rows below that fail once a place was chosen expect the same.
        QTest::newRow("dialog fails") << QVariant(report) << QString() << failed << false << u"Failed to export "_qs << true
                                      << QByteArray("old") << qint64(-1) << true;
        QTest::newRow("cannot write") << QVariant(report) << QString() << chosen << true << u"Failed to export "_qs << true
                                      << QByteArray("old") << qint64(-1) << true;
        // A full disk: the export fails and the chosen file keeps what it held.
        QTest::newRow("disk full") << QVariant(report) << QString() << chosen << false << u"Failed to export "_qs << true
                                   << QByteArray("old") << qint64(8) << true;
        // The place was free when the user chose it: the file there now came meanwhile, and stays.
        QTest::newRow("a file came meanwhile") << QVariant(report) << QString() << chosen << false
                                               << u"Failed to export a file of that name appeared"_qs << true
                                               << QByteArray("old") << qint64(-1) << false;
    }
    void roads()
    {
        QFETCH(QVariant, data);
        QFETCH(QString, actionError);
        QFETCH(int, answer);
        QFETCH(bool, badPlace);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"Report.json"_qs);
        {
            // The inner block closes the file, so "old" is on disk before the export starts. A row
            // that must not write can then show that these three bytes are still there.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        ScriptedPresenter presenter;
        int actionRuns = 0;
        int completions = 0;
        // The lambdas hold references to the locals above, and the button holds a pointer to the
        // presenter. Declared after them, the button is destroyed first.
        JSONDataExportButton button(
            u"Export"_qs, u"Report.json"_qs,
            [&]() -> QCoro::Task<JSONDataExportButton::ActionResult> {
                ++actionRuns;
                // Suspends the action so that press() returns while it is still running; the busy
                // check and the second press below depend on that.
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                JSONDataExportButton::ActionResult result;
                if (!actionError.isEmpty())
                    result.error = actionError;
                else if (data.isValid())
                    result.data = data.toByteArray();
                co_return result;
            },
            [&] { ++completions; }, &presenter);
        LogCapture log;

        button.press();
        QVERIFY(button.busy());
        button.press();  // ignored while busy
        if (answer >= 0) {
            // The dialog can't be open yet, as the action is still asleep. The macro runs the
            // event loop until it is.
            QTRY_VERIFY(presenter.pending);
            QCOMPARE(presenter.proposed, QStringList{u"Report.json"_qs});
            QVERIFY(button.presentExporter());
            QVERIFY(button.busy());
            // The folder "missing" is never created, so a write there fails while the target stays
            // within reach for the check at the end.
            const QString path = badPlace ? dir.filePath(u"missing/Report.json"_qs) : target;
            QFETCH(qint64, room);
            // Lives to the end of this block, past the wait for the button, so the limit still
            // holds while the file is written. With room for 8 bytes, the 16 bytes of the report
            // don't fit.
            std::optional<FullDisk::InThisProcess> full;
            if (room >= 0)
                full.emplace(room);
            QFETCH(bool, replacing);
            // The agreement is worked out here, with "old" already in place. In the row where a
            // file came meanwhile, replacing is false, so the answer carries no agreement although
            // the target exists.
            presenter.answer({FileExporterPresenter::Outcome::Kind(answer), QUrl::fromLocalFile(path), u"no disk"_qs,
                              agreed(path, replacing)});
            QTRY_VERIFY(!button.busy());
        }
        // For rows without a dialog this is the only wait for the action to end; for the others it
        // is already met.
        QTRY_VERIFY(!button.busy());
        // One run for two presses shows that the second press was dropped, not queued.
        QCOMPARE(actionRuns, 1);
        QVERIFY(!button.presentExporter());
        if (answer < 0)
            QVERIFY(presenter.proposed.isEmpty());
        QFETCH(QString, logLine);
        const QStringList lines = log.messages();
        // Only the start is compared, because the rest can hold the path of the temporary folder.
        // An empty logLine would match any line, so it is skipped.
        if (!logLine.isEmpty())
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.startsWith(logLine); }),
                     qPrintable(lines.join(u'\n')));
        // A row that expects a failure or a cancel must not log a success as well.
        QVERIFY(lines.filter(u"Exported to"_qs).isEmpty() || logLine.startsWith(u"Exported to"_qs));
        QFETCH(bool, completion);
        QCOMPARE(completions, completion ? 1 : 0);
        // Reads the target even where another place was chosen, so a failed write elsewhere is
        // also shown to leave the old file alone.
        QTEST(readAll(target), "written");
        // A failed save is the user's to answer; nothing else leaves one.
        QCOMPARE(!button.failure().isEmpty(), logLine.startsWith(u"Failed to export"_qs));
    }

    // The user answers a failed save by choosing another place: the save dialog opens again for
    // what was made, without making it again, and that place takes it.
    void aFailedSaveCanGoElsewhere()
    {
        QTemporaryDir dir;
        ScriptedPresenter presenter;
        int actionRuns = 0;
        int completions = 0;
        JSONDataExportButton button(
            u"Export"_qs, u"Report.json"_qs,
            [&]() -> QCoro::Task<JSONDataExportButton::ActionResult> {
                ++actionRuns;
                co_return JSONDataExportButton::ActionResult{QByteArray("{}"), std::nullopt};
            },
            [&] { ++completions; }, &presenter);
        // Attached before the first press, so that it counts the failure being set as well as
        // cleared.
        QSignalSpy failures(&button, &ExportButton::failureChanged);
        button.press();
        QTRY_VERIFY(presenter.pending);
        // The folder "gone" doesn't exist, so the save fails after the action has already made its
        // data.
        presenter.answer({FileExporterPresenter::Outcome::Kind::chosen, QUrl::fromLocalFile(dir.filePath(u"gone/x.json"_qs)), {}});
        QTRY_VERIFY(!button.failure().isEmpty());
        // The message shows the path with the platform's own separators, so the expected path is
        // converted too.
        QVERIFY(button.failure().contains(QDir::toNativeSeparators(dir.filePath(u"gone/x.json"_qs))));
        QVERIFY(!button.busy());
        QCOMPARE(completions, 1);

        button.chooseAnotherPlace();
        QVERIFY(button.failure().isEmpty());
        QVERIFY(button.busy());
        // Checked without waiting: the dialog has to open within chooseAnotherPlace() itself,
        // since there is no action to run first.
        QVERIFY(presenter.pending);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(presenter.proposed, (QStringList{u"Report.json"_qs, u"Report.json"_qs}));
        presenter.answer({FileExporterPresenter::Outcome::Kind::chosen, QUrl::fromLocalFile(dir.filePath(u"x.json"_qs)), {}});
        QTRY_VERIFY(!button.busy());
        QCOMPARE(readAll(dir.filePath(u"x.json"_qs)), QByteArray("{}"));
        QCOMPARE(actionRuns, 1);
        // One completion for the failed save and one for the good one, though the action ran once.
        QCOMPARE(completions, 2);
        QVERIFY(button.failure().isEmpty());
        // The first change set the failure and the second cleared it when another place was asked
        // for; the save that worked adds none.
        QCOMPARE(failures.count(), 2);
    }

    // A chosen file that is a link to a file is written through it: the file it leads to is
    // replaced whole, the link stays. A link to nothing or to a folder fails and changes nothing.
    void aChosenLinkIsWrittenThrough_data()
    {
        QTest::addColumn<QString>("leadsTo");  // the link's target, in the test's folder
        QTest::addColumn<bool>("written");
        QTest::newRow("a file") << u"target/Report.json"_qs << true;
        // Two steps: Report.json leads to second-link, which leads to target/Report.json.
        QTest::newRow("a link to a file") << u"second-link"_qs << true;
        QTest::newRow("nothing") << u"target/missing.json"_qs << false;
        QTest::newRow("a folder") << u"target"_qs << false;
    }
    void aChosenLinkIsWrittenThrough()
    {
        QFETCH(QString, leadsTo);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"target"_qs));
        const QString target = dir.filePath(u"target/Report.json"_qs);
        QVERIFY(FileBytes::write(target, "old"));
        QVERIFY(QFile::link(target, dir.filePath(u"second-link"_qs)));
        const QString link = dir.filePath(u"Report.json"_qs);
        // The second argument is the link that gets made. It may lead to a path that doesn't
        // exist, which the row "nothing" needs.
        QVERIFY(QFile::link(dir.filePath(leadsTo), link));
        ScriptedPresenter presenter;
        int completions = 0;
        JSONDataExportButton button(
            u"Export"_qs, u"Report.json"_qs,
            []() -> QCoro::Task<JSONDataExportButton::ActionResult> {
                co_return JSONDataExportButton::ActionResult{QByteArray("{\"report\":[]}"), std::nullopt};
            },
            [&] { ++completions; }, &presenter);
        LogCapture log;
        button.press();
        QTRY_VERIFY(presenter.pending);
        // The agreement is taken for the link, the place the user picked, not for the file behind
        // it.
        presenter.answer({FileExporterPresenter::Outcome::Kind::chosen, QUrl::fromLocalFile(link), {}, agreed(link, true)});
        QTRY_VERIFY(!button.busy());
        QCOMPARE(completions, 1);
        QCOMPARE(FileBytes::read(target), written ? QByteArray("{\"report\":[]}") : QByteArray("old"));
        // A new file moved onto the chosen path would have taken the link's place.
        QVERIFY(QFileInfo(link).isSymLink());
        // Hidden files are listed too, so a temporary file left behind would show up, as would a
        // missing.json made through the dangling link.
        QCOMPARE(QDir(dir.filePath(u"target"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Report.json"_qs});
        // The log names the link the user chose, not the file it leads to.
        QCOMPARE(log.contains(u"Exported to "_qs + QUrl::fromLocalFile(link).toString(), QtInfoMsg), written);
    }

    void cancelledWhileTheActionRuns()
    {
        ScriptedPresenter presenter;
        Gate gate;
        JSONDataExportButton button(
            u"Export"_qs, u"Report.json"_qs,
            [&]() -> QCoro::Task<JSONDataExportButton::ActionResult> {
                // Holds the action until the test emits opened(), so the cancel is sure to come
                // while it is running.
                co_await qCoro(&gate, &Gate::opened);
                co_return JSONDataExportButton::ActionResult{QByteArray("{}"), std::nullopt};
            },
            {}, &presenter);
        button.press();
        QVERIFY(button.busy());
        button.cancel();
        QVERIFY(!button.busy());
        // Lets the cancelled action go on to its result. The wait after it runs the event loop,
        // giving a dialog opened by mistake time to show.
        emit gate.opened();
        QTest::qWait(20);
        QVERIFY(presenter.proposed.isEmpty());
        QVERIFY(!button.presentExporter());
    }

    void fileExport()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"made.json"_qs);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[1]") == 3);
        }
        ScriptedPresenter presenter;
        int completions = 0;
        FileExportButton button(
            u"Export"_qs,
            [&]() -> QCoro::Task<FileExportButton::ActionResult> {
                // This button is given the URL of a file already made, where the JSON button is
                // given bytes.
                co_return FileExportButton::ActionResult{QUrl::fromLocalFile(source), std::nullopt};
            },
            [&] { ++completions; }, &presenter);
        LogCapture log;

        button.press();
        QTRY_VERIFY(presenter.pending);
        // No default name was passed to the button; the proposed one comes from the name of the
        // source file.
        QCOMPARE(presenter.proposed, QStringList{u"made.json"_qs});
        presenter.answer({FileExporterPresenter::Outcome::Kind::cancelled, {}, {}});
        // No wait is needed, as a cancel frees the button before answer() returns.
        QVERIFY(!button.busy());
        QVERIFY(log.contains(u"User cancelled export"_qs, QtInfoMsg));
        QCOMPARE(completions, 0);

        // A cancelled export leaves nothing behind that blocks the next: the same button goes the
        // whole way again.
        button.press();
        QTRY_VERIFY(presenter.pending);
        const QString copy = dir.filePath(u"copy.json"_qs);
        // The copy doesn't exist yet, so the answer needs no agreement to replace anything.
        presenter.answer({FileExporterPresenter::Outcome::Kind::chosen, QUrl::fromLocalFile(copy), {}});
        QTRY_VERIFY(!button.busy());
        QCOMPARE(readAll(copy), QByteArray("[1]"));
        QCOMPARE(completions, 1);
        QVERIFY(log.contains(u"Exported to "_qs + QUrl::fromLocalFile(copy).toString(), QtInfoMsg));
    }
};

// Starts a core application without a GUI, whose event loop the waits above need. The .moc include
// after it is required because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestExportButtons)
#include "tst_ExportButtons.moc"
