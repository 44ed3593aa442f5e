// Identifiers and names with control characters, ill-formed UTF-8 or no end: refused at every
// entry with one line, and whatever a file already holds is listed back on one line per entry.

#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/Bundle.h"
#include "Platform/ActionLog.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <vector>

using Simulated::SimulatedKonsaService;

namespace {

// Every file of the machine and its hash (the database's side files and locks left out).
QMap<QString, QByteArray> filesOf(const QString& machine)
{
    // The map is keyed by path, so comparing two snapshots shows an added or removed file as well
    // as changed contents. Hidden files count too.
    QMap<QString, QByteArray> files;
    QDirIterator it(machine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // SQLite may create, resize or remove its -wal and -shm files just because a process
        // opened the database, so including them would make a refused command look like a change.
        if (path.endsWith(u"-wal"_qs) || path.endsWith(u"-shm"_qs) || path.endsWith(u".lock"_qs))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

QStringList lines(const QString& out)
{
    // Skipping empty parts keeps the newline that ends the output from counting as one more entry,
    // so the size of the list is the number of non-empty lines printed.
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestHostileIdentifiers : public QObject {
    Q_OBJECT

private slots:
    // Runs dovractl 68 times against one machine: four of the fifteen verbs get all six values,
    // the other eleven get the four decodable ones. The machine's files are hashed before the
    // first run and after the last, so a refusal that still wrote something fails the test.
    void everyEntryRefusesWithOneLine()
    {
        // Each verb with $V where the value goes; each value as a printf format, so that any byte
        // reaches dovractl as it is.
        const QList<QByteArray> verbs{
            R"(konsa set kKonsaServiceCamera "$V" full)",
            R"(konsa set kKonsaServiceCamera "/Apps/$V" full --path)",
            R"(konsa set kKonsaServiceOrvaneEvents com.a full --indirect "$V")",
            R"(konsa reset kKonsaServiceCamera "$V")",
            R"(bookmark add "$V" /p)",
            R"(bookmark add com.a "/p/$V")",
            R"(app install "$V" Name)",
            R"(app install com.new "$V")",
            R"(user add "$V" secret)",
            R"(location client add "$V" /p 1)",
            R"(location client add k "/p/$V" 1)",
            R"(flag set "$V" F on)",
            R"(pref force "$V" K 1)",
            R"(pref force com.orvane.test "$V" 1)",
            R"(notify post "$V")",
        };
        // In the raw strings \t and \n are still a backslash and a letter; the shell's printf
        // turns them into the control character later.
        const QList<std::pair<const char*, QByteArray>> values{
            {"tab", R"(com.a\tbundle\tfull\tmanaged)"},
            {"newline", R"(com.a\ncom.b)"},
            {"final newline", R"(bob\n)"},
            {"too long", QByteArray(5000, 'a')},
        };
        // Bytes that are not UTF-8 are refused before any verb looks at them: a few verbs show it.
        const QList<std::pair<const char*, QByteArray>> undecodable{
            {"ill-formed UTF-8", R"(com.\377a)"},
            {"overlong UTF-8", R"(com.\300\257a)"},
        };
        TestMachine machine;
        // Must be taken before the first process starts, since it is the state that every refusal
        // has to leave untouched.
        const auto before = filesOf(machine.path());

        // A few at a time, side by side.
        constexpr int kAtOnce = 6;
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> running;
        // Waits for the whole batch and empties it, or returns false at the first process that
        // breaks the rule. It returns a bool because QVERIFY only returns from the function it
        // stands in, so the caller has to do the checking.
        const auto finish = [&]() -> bool {
            for (auto& [name, process] : running) {
                if (!process->waitForFinished(120000))
                    return false;
                const QString err = QString::fromUtf8(process->readAllStandardError());
                // Exactly one newline is allowed: a message that echoed a value such as com.a,
                // line break, com.b unescaped would contain two and fail here.
                if (process->exitCode() == 0 || !err.startsWith(u"dovractl: "_qs) || err.count(u'\n') != 1) {
                    qWarning().noquote() << name << "exited with" << process->exitCode() << "and said:" << err;
                    return false;
                }
            }
            running.clear();
            return true;
        };
        for (const QByteArray& verb : verbs) {
            // True for the three "konsa set" verbs and "user add", which also get the byte
            // sequences that are not UTF-8.
            const bool decodes = verb.startsWith("konsa set") || verb.startsWith("user");
            for (const auto& [valueName, format] : decodes ? values + undecodable : values) {
                auto process = std::make_unique<QProcess>();
                // $(…) drops final newlines: the x keeps them.
                const QString script = u"V=$(printf \"$2\"; printf x); V=${V%x}; exec \"$0\" --machine \"$1\" "_qs
                                       + QString::fromUtf8(verb);
                // After -c and the script, sh numbers its arguments from $0: the dovractl path is
                // $0, the machine $1 and the format $2. For bob\n, printf gives bob, a newline and
                // x; the x shields the newline from $(…), and ${V%x} then removes it. Because of
                // exec, the exit code and error output are dovractl's own. The format itself is
                // plain ASCII, so bytes such as \377 first arise in the shell and never pass
                // through a QString.
                process->start(u"/bin/sh"_qs, {u"-c"_qs, script, QStringLiteral(DOVRACTL_PATH), machine.path(),
                                               QString::fromLatin1(format)});
                running.emplace_back(QString::fromUtf8(verb) + u" with "_qs + QLatin1String(valueName), std::move(process));
                if (running.size() == kAtOnce)
                    QVERIFY(finish());
            }
        }
        // 68 runs in batches of six leave two still running after the loop; they have to end
        // before the files are compared.
        QVERIFY(finish());
        QCOMPARE(filesOf(machine.path()), before);
    }

    void theServicesRefuseThemToo()
    {
        TestMachine machine;
        auto& konsa = machine.platform().konsa();
        // The subjects are an embedded NUL, a line break, ten million-odd characters and a lone
        // high surrogate, which has no valid UTF-8 form.
        for (const QString& subject : {QString(u"com.a\0b"_qs), u"com.a\nb"_qs, QString(10 * 1024 * 1024, u'a'),
                                       u"com."_qs + QChar(0xD800)}) {
            QCOMPARE(konsa.put(SimulatedKonsaService::StoredRecord::make(u"kKonsaServiceCamera"_qs, {subject, 0}, 2)),
                     SimulatedKonsaService::WriteResult::Invalid);
            // The size limit shows that the huge subject is not echoed whole in the error.
            QVERIFY(konsa.lastError().size() < 200 && !konsa.lastError().contains(u'\n'));
        }
        QVERIFY(konsa.allRecords().isEmpty());
        // The consent service's name pattern takes the whole name, and so does the user name's.
        QVERIFY(!SimulatedKonsaService::isValidServiceName(u"kKonsaServiceCamera\n"_qs));
        // A final newline is the telling case: in a regular expression, $ also matches just before
        // one, so a pattern anchored that way would let it through.
        QVERIFY(!Simulated::SimulatedDirectoryService::isValidUserName(u"bob\n"_qs));
    }

    void whatFilesHoldIsListedOneLineAnEntry()
    {
        TestMachine machine(Simulated::DemoMachine::Content::Demo);
        // Printed raw, this one subject would read as a complete managed row followed by a second
        // entry for com.evil. The raw string below it is the same text with each control character
        // as a two-character escape.
        const QString forged = u"com.a\tbundle\tfull\tmanaged\t-\t-\ncom.evil"_qs;
        const QString escaped = uR"(com.a\tbundle\tfull\tmanaged\t-\t-\ncom.evil)"_qs;

        // Written behind the tools' back.
        sqlite3* db = nullptr;
        // Inserting through SQLite directly bypasses the service's own checks, which would refuse
        // this subject.
        QCOMPARE(sqlite3_open(QFile::encodeName(machine.path() + u"/konsa.db"_qs).constData(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO consents (service, subject, subject_type, grant_value) VALUES ('kKonsaServiceCamera', ?1, 0, 2)",
                           -1, &insert, nullptr);
        const QByteArray subject = forged.toUtf8();
        sqlite3_bind_text(insert, 1, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        // The statement has to be finalized first, because sqlite3_close refuses to close a
        // connection that still has one open.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        QVERIFY(Platform::PropertyList::writeFile(machine.path() + u"/bookmarks.plist"_qs,
                                                  QVariantMap{{u"com.a"_qs, QStringList{u"/p\ncom.evil\t/q"_qs}}}));
        QVERIFY(TestMachine::setUserValue(machine.path(), u"sam"_qs, u"fullName"_qs, u"Sam\nroot\t0\tadmin\tRoot"_qs));
        const QString samsUUID = machine.platform().directory().user(u"sam"_qs)->uuid;

        QString out;
        QCOMPARE(machine.dovractl({u"konsa"_qs, u"list"_qs, u"kKonsaServiceCamera"_qs}, &out), 0);
        // One line per stored record: an unescaped line break would make the output longer than
        // the record count.
        QCOMPARE(lines(out).size(), machine.platform().konsa().allRecords(u"kKonsaServiceCamera"_qs).size());
        QVERIFY(lines(out).contains(u"kKonsaServiceCamera\t"_qs + escaped + u"\tbundle\tfull\t-\t-"_qs));
        QCOMPARE(machine.dovractl({u"bookmark"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(lines(out), QStringList{u"com.a\t"_qs + uR"(/p\ncom.evil\t/q)"_qs});
        QCOMPARE(machine.dovractl({u"user"_qs, u"list"_qs}, &out), 0);
        QCOMPARE(lines(out).size(), 2);
        QVERIFY(lines(out).contains(u"sam\t3002\tstandard\t"_qs + uR"(Sam\nroot\t0\tadmin\tRoot)"_qs + u"\t"_qs
                                    + samsUUID + u"\tno-token\tpassword=yes"_qs));

        // An action naming a path with a line break stays one line of the log.
        Platform::actions().record(u"reveal /tmp/a\nquit application com.evil (pid 1)"_qs);
        QCOMPARE(Platform::actions().recorded().last(), uR"(reveal /tmp/a\nquit application com.evil (pid 1))"_qs);
        const QString notiva = Platform::Bundle::infoPath(MachineLayout::app(u"Notiva"_qs, machine.path()));
        // The existing keys are read and written back, so only the identifier differs from the
        // installed app.
        QVariantMap info = Platform::PropertyList::readFile(notiva).toMap();
        info.insert(Platform::Bundle::kIdentifierKey, u"com.orvane.Notiva\ncom.evil\t/x"_qs);
        QVERIFY(Platform::PropertyList::writeFile(notiva, info));
        QCOMPARE(machine.dovractl({u"app"_qs, u"list"_qs}, &out), 0);
        // The altered app must still be listed, neither dropped nor split over two lines.
        QCOMPARE(lines(out).size(), int(Simulated::DemoMachine::demoApps().size()));
        QVERIFY(out.contains(uR"(com.orvane.Notiva\ncom.evil\t/x)"_qs));
    }
};

QTEST_MAIN(TestHostileIdentifiers)
#include "tst_HostileIdentifiers.moc"
