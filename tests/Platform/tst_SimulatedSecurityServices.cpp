// The simulated security services: their state files, the changes dovractl makes, and how a
// running process learns of them.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "Platform/AccessorySecuritySettings.h"
#include "Platform/DiskEncryptionService.h"
#include "Platform/HardenedModeManager.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAccessorySecuritySettings.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedHardenedModeManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>

using State = Platform::AccessorySecuritySettings::State;

namespace Platform {
// Lets `QCOMPARE` print both states when they differ, for example {available, "Ask every time"}.
// It has to be in namespace `Platform`, where argument-dependent lookup finds it for this type.
// `QTest::toString` allocates the text and `QCOMPARE` frees it, so a pointer to static or local
// memory must not be returned.
char* toString(const AccessorySecuritySettings::State& state)
{
    return QTest::toString(QStringLiteral("{%1, \"%2\"}").arg(state.available ? u"available"_qs : u"unavailable"_qs, state.status));
}
} // namespace Platform

namespace {

// Opens a new handle on each call, so the answer is not held over from an earlier one. A failed
// open also gives false, and its error is dropped; tests that care about the reason call `open`
// themselves.
bool encrypted()
{
    Platform::Error error;
    const auto handle = Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, &error);
    return handle && handle->status().enabled;
}

// Returns an empty array for a file that cannot be opened as well as for an empty one, so it is
// only useful for comparing with bytes that are not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. A short write counts as failure, and the file is closed on
// return, before a test lets other code read it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSimulatedSecurityServices : public QObject {
    Q_OBJECT

private slots:
    void machinesStartAsSeeded()
    {
        {
            // The scope destroys this machine before the next one is made, so the `Platform::`
            // accessors are asked about one machine at a time.
            TestMachine empty;
            QCOMPARE(Platform::accessorySecurity().state(), State{});
            QVERIFY(!encrypted());
            QVERIFY(!Platform::hardenedMode().enabled());
        }
        TestMachine demo(Simulated::DemoMachine::Content::Demo);
        QCOMPARE(Platform::accessorySecurity().state(), (State{true, u"Ask before a new accessory connects"_qs}));
        QVERIFY(encrypted());
        QVERIFY(!Platform::hardenedMode().enabled());
    }

    void onlyTheDataVolumeOpens()
    {
        TestMachine machine;
        Platform::Error error;
        // A refused open gives a handle that tests false and fills in `error`, whose domain and
        // code tell an unknown volume from a service that is down.
        QVERIFY(!Platform::diskEncryption().open(MachineLayout::otherVolume(u"Backup"_qs), &error));
        QCOMPARE(error.domain, u"DiskEncryption"_qs);
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::noSuchVolume));

        // The failure applies to one open only: the next call is refused although the path is
        // right, and the one after it succeeds. That last call also shows that a null error
        // pointer is accepted.
        machine.platform().diskEncryption().failNextOpen();
        QVERIFY(!Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, &error));
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::serviceUnavailable));
        QVERIFY(Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, nullptr));
    }

    void changesFromOutside()
    {
        TestMachine machine;
        // Every status asks the service again.
        QCOMPARE(machine.dovractl({u"encryption"_qs, u"on"_qs}), 0);
        QVERIFY(encrypted());
        QCOMPARE(machine.dovractl({u"encryption"_qs, u"off"_qs}), 0);
        QVERIFY(!encrypted());

        // Accessory security: the change reaches this process, and a tracking observer hears of
        // it once, off the GUI thread.
        auto& accessories = Platform::accessorySecurity();
        // The observer runs on another thread while this one polls, so both values are atomic.
        std::atomic<int> calls = 0;
        std::atomic<QThread*> thread = nullptr;
        // `trackState` returns the state at the time of the call and registers the observer for
        // the next change. The thread is stored before the count goes up, so once `calls` reads 1
        // the thread is known to be set.
        QCOMPARE(accessories.trackState([&] {
            thread = QThread::currentThread();
            ++calls;
        }),
                 State{});
        QCOMPARE(machine.dovractl({u"accessories"_qs, u"available"_qs, u"--status"_qs, u"Ask every time"_qs}), 0);
        // The change arrives asynchronously, so state and count are each waited for. The state is
        // compared whole, which means the status text must arrive together with the availability.
        QTRY_COMPARE(accessories.state(), (State{true, u"Ask every time"_qs}));
        QTRY_COMPARE(calls.load(), 1);
        QVERIFY(thread.load() != QCoreApplication::instance()->thread());
        // Without a status text the old one stays; the observer was called only once.
        QCOMPARE(machine.dovractl({u"accessories"_qs, u"unavailable"_qs}), 0);
        // Waiting for the second change first gives the count below its meaning: the new state has
        // arrived, and the observer has still run once. Hearing of a further change would take
        // another `trackState` call.
        QTRY_COMPARE(accessories.state(), (State{false, u"Ask every time"_qs}));
        QCOMPARE(calls.load(), 1);

        // The hardened mode is that of the process's start.
        QVERIFY(!Platform::hardenedMode().enabled());
        QCOMPARE(machine.dovractl({u"bastra"_qs, u"on"_qs}), 0);
        QVERIFY(!Platform::hardenedMode().enabled());
        // A second platform object over the same directory stands for a process that starts now.
        // It reads on while the running one still reads off, so the command did store the change.
        QVERIFY(Simulated::SimulatedPlatform(machine.path()).hardenedMode().enabled());
    }

    void stateFilesAreOwnerOnly()
    {
        TestMachine machine;
        // All six commands run before any file is looked at, and together they must have made the
        // six files listed below.
        for (const QStringList& args : {QStringList{u"accessories"_qs, u"available"_qs}, QStringList{u"encryption"_qs, u"on"_qs},
                                        QStringList{u"bastra"_qs, u"on"_qs},
                                        QStringList{u"profile"_qs, u"escrow-redirect"_qs, u"/escrow"_qs},
                                        QStringList{u"cloud-identity"_qs, u"none"_qs},
                                        QStringList{u"encryption"_qs, u"fail-next"_qs, u"encrypt"_qs}})
            QCOMPARE(machine.dovractl(args), 0);
        for (const QString& name : {u"accessories.plist"_qs, u"volume.plist"_qs, u"hardenedmode.plist"_qs,
                                    u"profiles.plist"_qs, u"cloudidentity.plist"_qs, u"diskmanagement.plist"_qs}) {
            const QFile::Permissions permissions = QFile::permissions(machine.path() + u'/' + name);
            // A missing file has no permissions at all and would pass the group and other check,
            // so this check comes first and also proves that the file exists.
            QVERIFY2(permissions & QFile::ReadOwner, qPrintable(name));
            QVERIFY2(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)),
                     qPrintable(name));
        }
    }

    // A state file that cannot be read reads as off, is logged, and is left as it is: reading
    // never writes, and dovractl refuses to write over it.
    void unreadableStateFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("change");  // a dovractl change of that file
        QTest::addColumn<bool>("refused");
        const QByteArray garbage("\x01not a property list");
        // Builds a well-formed property list with one key whose value is a string, so that parsing
        // succeeds and only the kind of the value is wrong.
        const auto plist = [](const char* key, const char* value) {
            return QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>") + key + "</key><string>" + value
                   + "</string></dict></plist>";
        };
        // The change asks for what the damaged file already reads as. It must still be refused and
        // not be taken as done, because the real contents are unknown.
        QTest::newRow("accessories, garbage") << u"accessories.plist"_qs << garbage
                                              << QStringList{u"accessories"_qs, u"unavailable"_qs} << true;
        QTest::newRow("volume, garbage") << u"volume.plist"_qs << garbage << QStringList{u"encryption"_qs, u"off"_qs} << true;
        QTest::newRow("hardened mode, an array")
            << u"hardenedmode.plist"_qs
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>")
            << QStringList{u"bastra"_qs, u"off"_qs} << true;
        // A readable file with a value of the wrong kind reads as the default, and a change that
        // would put a value of another kind in its place is refused.
        QTest::newRow("volume, text for a Boolean") << u"volume.plist"_qs << plist("EncryptionEnabled", "yes")
                                                    << QStringList{u"encryption"_qs, u"on"_qs} << true;
        QTest::newRow("accessories, text for a Boolean") << u"accessories.plist"_qs << plist("Available", "true")
                                                         << QStringList{u"accessories"_qs, u"available"_qs} << true;
    }
    void unreadableStateFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, change);
        QFETCH(bool, refused);
        TestMachine machine;
        const QString path = machine.path() + u'/' + file;
        // The bytes go in before anything in this test asks for a state, so the first read already
        // meets the damaged file.
        QVERIFY(writeFile(path, bytes));

        // Capturing starts before the reads below, which are what should log the message.
        LogCapture log;
        // All three services are asked in each row, though one file is damaged: that one falls
        // back to its default, and the other two have no file and read as off too.
        QCOMPARE(Platform::accessorySecurity().state(), State{});
        QVERIFY(!encrypted());
        QVERIFY(!Platform::hardenedMode().enabled());
        // At least one message has to name the file, so that a reader of the log can tell which
        // one is damaged.
        QVERIFY(!log.messages().filter(file).isEmpty());
        QCOMPARE(contents(path), bytes);

        QString error;
        const int status = machine.dovractl(change, nullptr, &error);
        if (refused) {
            QCOMPARE(status, 1);
            // One line break in the whole text means a single, finished line of output.
            QVERIFY2(error.startsWith(u"dovractl: "_qs) && error.count(u'\n') == 1, qPrintable(error));
            QVERIFY(error.contains(file));
            QCOMPARE(contents(path), bytes);
        } else {
            QCOMPARE(status, 0);
            QVERIFY(contents(path) != bytes);
        }
    }

    // The rows cover missing words, unknown words, one word too many and unusable text. Line
    // breaks inside a status or a location are refused, as is an empty location.
    void dovractlRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("accessories alone") << QStringList{u"accessories"_qs};
        QTest::newRow("unknown state") << QStringList{u"accessories"_qs, u"maybe"_qs};
        QTest::newRow("status without text") << QStringList{u"accessories"_qs, u"available"_qs, u"--status"_qs};
        QTest::newRow("unknown option") << QStringList{u"accessories"_qs, u"available"_qs, u"--state"_qs, u"x"_qs};
        QTest::newRow("control character") << QStringList{u"accessories"_qs, u"available"_qs, u"--status"_qs, u"two\nlines"_qs};
        QTest::newRow("encryption alone") << QStringList{u"encryption"_qs};
        QTest::newRow("encryption yes") << QStringList{u"encryption"_qs, u"yes"_qs};
        QTest::newRow("bastra twice") << QStringList{u"bastra"_qs, u"on"_qs, u"on"_qs};
        QTest::newRow("empty escrow location") << QStringList{u"profile"_qs, u"escrow-redirect"_qs, u""_qs};
        QTest::newRow("escrow location on two lines") << QStringList{u"profile"_qs, u"escrow-redirect"_qs, u"/a\n/b"_qs};
        QTest::newRow("escrow-fail maybe") << QStringList{u"profile"_qs, u"escrow-fail"_qs, u"maybe"_qs};
        QTest::newRow("unknown cloud identity") << QStringList{u"cloud-identity"_qs, u"sometimes"_qs};
        QTest::newRow("fail-next rotate") << QStringList{u"encryption"_qs, u"fail-next"_qs, u"rotate"_qs};
        QTest::newRow("recovery alone") << QStringList{u"encryption"_qs, u"recovery"_qs};
    }
    void dovractlRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString error;
        QVERIFY(machine.dovractl(args, nullptr, &error) != 0);
        QVERIFY2(error.startsWith(u"dovractl: "_qs), qPrintable(error));
        QCOMPARE(error.count(u'\n'), 1);
        // The machine starts without these files, so finding one would mean that something was
        // written before the arguments were fully checked. With `bastra on on`, for example, the
        // first `on` is valid, yet `hardenedmode.plist` must not appear.
        for (const QString& name : {u"accessories.plist"_qs, u"volume.plist"_qs, u"hardenedmode.plist"_qs,
                                    u"profiles.plist"_qs, u"cloudidentity.plist"_qs, u"diskmanagement.plist"_qs})
            QVERIFY(!QFile::exists(machine.path() + u'/' + name));
    }
};

QTEST_MAIN(TestSimulatedSecurityServices)
#include "tst_SimulatedSecurityServices.moc"
