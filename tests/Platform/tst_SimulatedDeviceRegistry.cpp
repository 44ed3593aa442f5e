// The simulated device registry: the credential-manager service's answers to Kredo frames, its
// refusals of malformed ones, the trace device's buffer switch and the machine's restart, and the
// dovractl verbs over both.

#include "TestMachine.h"

#include "Platform/Simulated/KredoFrames.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include <sys/stat.h>
#include <unistd.h>

using Simulated::SimulatedDeviceRegistry;
namespace KredoFrames = Simulated::KredoFrames;

// frames() calls KredoFrames::answer directly with a made-up state. The other tests mostly change
// the machine through dovractl and then look at it through the registry's own calls, so both sides
// are checked against the same stored state. A function ending in _data supplies the rows for the
// test of the same name.
class TestSimulatedDeviceRegistry : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    SimulatedDeviceRegistry& registry() { return machine->platform().deviceRegistry(); }

private slots:
    // Qt Test runs init and cleanup around each test function and, for one with data, around each
    // row. Registrations, connections and the devices folder therefore do not carry over from row
    // to row, and registry() may be used only between the two calls.
    void init() { machine = std::make_unique<TestMachine>(); }
    void cleanup() { machine.reset(); }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("stored");  // the profile a write stores, or -1
        // The header is eight bytes, and the rows below vary them: the first four are the magic,
        // byte 4 is the command, byte 5 must be zero, byte 6 may differ per request and byte 7 is
        // the format, here 2. The code, the selector and a value follow as 32-bit words.
        const QByteArray control = QByteArray::fromHex("445243531a000002");
        // Appends the words in the host's byte order. On a little-endian host words({18, 7}) gives
        // 12 00 00 00 07 00 00 00, the same bytes credentialManagerCalls() spells out in hex.
        const auto words = [](std::initializer_list<quint32> values) {
            QByteArray bytes;
            for (quint32 value : values)
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            return bytes;
        };
        const int ok = SimulatedDeviceRegistry::success;
        const int bad = SimulatedDeviceRegistry::badArgument;
        const int unknown = SimulatedDeviceRegistry::unsupported;
        // A version query carries one payload byte and gets one byte back: 3, the first value of
        // the state frames() passes in.
        QTest::newRow("version") << QByteArray::fromHex("445243531600000202") << ok << QByteArray(1, '\3') << -1;
        // Code 18 reads, and the selector picks the value: 7 gives the state's second value,
        // 0x400, and 5 in the next row its third, 1, each as a four-byte word.
        QTest::newRow("status") << control + words({18, 7}) << ok << words({0x400}) << -1;
        QTest::newRow("profile") << control + words({18, 5}) << ok << words({1}) << -1;
        // Code 19 writes. Success has an empty reply, and the value 4 comes back in storedProfile
        // for the caller to keep.
        QTest::newRow("write") << control + words({19, 5, 4}) << ok << QByteArray() << 4;
        QTest::newRow("per-request byte kept") << QByteArray::fromHex("445243531a000902") + words({18, 7}) << ok << words({0x400}) << -1;
        QTest::newRow("empty") << QByteArray() << bad << QByteArray() << -1;
        QTest::newRow("header cut") << control.left(7) << bad << QByteArray() << -1;
        QTest::newRow("no code") << control << bad << QByteArray() << -1;
        // Lengths have to fit exactly. Here the selector has three of its four bytes and in the
        // next row one byte is left over; neither is taken for the nearest complete request.
        QTest::newRow("selector cut") << control + words({18}) + QByteArray(3, '\0') << bad << QByteArray() << -1;
        QTest::newRow("byte past the payload") << control + words({18, 7}) + QByteArray(1, '\0') << bad << QByteArray() << -1;
        QTest::newRow("write without a value") << control + words({19, 5}) << bad << QByteArray() << -1;
        // Selector 7 can be read with code 18 but not written with code 19.
        QTest::newRow("write of another selector") << control + words({19, 7, 4}) << bad << QByteArray() << -1;
        QTest::newRow("version query with more") << QByteArray::fromHex("44524353160000020200") << bad << QByteArray() << -1;
        QTest::newRow("wrong magic") << QByteArray::fromHex("445243541a000002") + words({18, 7}) << bad << QByteArray() << -1;
        QTest::newRow("byte 5 set") << QByteArray::fromHex("445243531a010002") + words({18, 7}) << bad << QByteArray() << -1;
        QTest::newRow("format 1") << QByteArray::fromHex("445243531a000001") + words({18, 7}) << bad << QByteArray() << -1;
        // An unknown selector under a known code is a bad argument, while an unknown code or
        // command, as in the next two rows, is unsupported.
        QTest::newRow("unknown selector") << control + words({18, 6}) << bad << QByteArray() << -1;
        QTest::newRow("unknown code") << control + words({20, 7}) << unknown << QByteArray() << -1;
        QTest::newRow("unknown command") << QByteArray::fromHex("445243531b00000202") << unknown << QByteArray() << -1;
    }
    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, stored);
        // The braces hold the state to answer from: version 3, status 0x400, profile 1. The span
        // points into frame's own bytes, so frame has to outlive the call.
        const KredoFrames::Answer answer =
            KredoFrames::answer(std::as_bytes(std::span(frame.constData(), size_t(frame.size()))), {3, 0x400, 1});
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.reply, reply);
        // storedProfile is empty unless a write was accepted, and the rows express that as -1. A
        // refused write is thereby also shown to store nothing.
        QCOMPARE(answer.storedProfile ? int(*answer.storedProfile) : -1, stored);
    }

    // Calls on the credential manager's connection: a reply over the caller's room is refused,
    // a write is stored, an unregistered service is not found.
    void credentialManagerCalls()
    {
        // Zero means that no service matches, which is the state of a new machine until the
        // register verb runs.
        QCOMPARE(registry().firstMatchingService(SimulatedDeviceRegistry::kCredentialManagerClass), 0u);
        QCOMPARE(machine->dovractl({u"credmgr"_qs, u"register"_qs, u"on"_qs}), 0);
        QCOMPARE(machine->dovractl({u"credmgr"_qs, u"status"_qs, u"0x401"_qs}), 0);
        QCOMPARE(machine->dovractl({u"credmgr"_qs, u"profile"_qs, u"9"_qs}), 0);
        const auto service = registry().firstMatchingService(SimulatedDeviceRegistry::kCredentialManagerClass);
        QVERIFY(service != 0);
        Platform::DeviceRegistry::Connection connection = 0;
        QCOMPARE(registry().open(service, 1, &connection), SimulatedDeviceRegistry::badArgument);
        QCOMPARE(registry().open(service, 0, &connection), SimulatedDeviceRegistry::success);
        // The connection does not hang on this reference: the calls below still succeed after the
        // service is released.
        registry().release(service);

        const QByteArray status = QByteArray::fromHex("445243531a00000212000000" "07000000");
        const auto input = std::as_bytes(std::span(status.constData(), size_t(status.size())));
        std::array<std::byte, 4> room{};
        size_t length = 0;
        // The status reply is one four-byte word. Room for three bytes is refused rather than
        // filled with a cut reply, and the same call with four succeeds.
        QCOMPARE(registry().callStructured(connection, 0, input, std::span(room).first(3), &length), SimulatedDeviceRegistry::noSpace);
        QCOMPARE(registry().callStructured(connection, 0, input, room, &length), SimulatedDeviceRegistry::success);
        QCOMPARE(length, 4u);
        // The status 0x401 set by the verb arrives low byte first: 01, then 04.
        QCOMPARE(std::to_integer<int>(room[0]), 0x01);
        QCOMPARE(std::to_integer<int>(room[1]), 0x04);

        // Code 19, selector 5, value 2: this replaces the profile 9 that the verb set, as the show
        // output confirms.
        const QByteArray write = QByteArray::fromHex("445243531a00000213000000" "05000000" "02000000");
        QCOMPARE(registry().callStructured(connection, 0, std::as_bytes(std::span(write.constData(), size_t(write.size()))),
                                           room, &length), SimulatedDeviceRegistry::success);
        // The length was 4 after the read. It has to be set to 0 for an empty reply too, or the
        // caller would take the old bytes in room for an answer.
        QCOMPARE(length, 0u);
        QString out;
        QCOMPARE(machine->dovractl({u"credmgr"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"registered\ton\nversion\t0\nstatus\t0x401\nprofile\t2\n"_qs);

        // Unregistering does not close the connection. Calls on it no longer find the service, yet
        // it can still be closed, once.
        QCOMPARE(machine->dovractl({u"credmgr"_qs, u"register"_qs, u"off"_qs}), 0);
        QCOMPARE(registry().callStructured(connection, 0, input, room, &length), SimulatedDeviceRegistry::notFound);
        QCOMPARE(registry().close(connection), SimulatedDeviceRegistry::success);
        QCOMPARE(registry().close(connection), SimulatedDeviceRegistry::notFound);
    }

    // The trace device: selector 8 requests the machine's buffer or none; the restart makes the
    // request the buffer in effect.
    void traceDevice()
    {
        QCOMPARE(machine->dovractl({u"trace"_qs, u"register"_qs, u"on"_qs}), 0);
        QCOMPARE(machine->dovractl({u"trace"_qs, u"caps"_qs, u"1"_qs, u"0"_qs, u"12"_qs}), 0);
        // Nothing is allocated or requested at first; 8192 is only the size that a later request
        // will take.
        QCOMPARE(machine->dovractl({u"trace"_qs, u"buffer"_qs, u"0"_qs, u"0"_qs, u"--size"_qs, u"8192"_qs}), 0);
        const auto service = registry().firstMatchingService(SimulatedDeviceRegistry::kProcessorTraceClass);
        Platform::DeviceRegistry::Connection connection = 0;
        QCOMPARE(registry().open(service, 0, &connection), SimulatedDeviceRegistry::success);
        // All bits set asks for the machine's buffer and is not itself a size: the requested size
        // becomes the configured 8192. A zero, sent further down, gives the buffer up.
        const std::array<std::uint64_t, 1> reserve{~std::uint64_t(0)};
        QCOMPARE(registry().callScalar(connection, 7, reserve), SimulatedDeviceRegistry::badArgument);
        QCOMPARE(registry().callScalar(connection, 8, {}), SimulatedDeviceRegistry::badArgument);
        QCOMPARE(registry().callScalar(connection, 8, reserve), SimulatedDeviceRegistry::success);
        QCOMPARE(registry().property(service, u"RequestedBufferSize"_qs), QVariant(qint64(8192)));
        // A request changes nothing in effect while the machine runs, so the allocated size stays
        // 0 until the restart.
        QCOMPARE(registry().property(service, u"AllocatedBufferSize"_qs), QVariant(qint64(0)));
        QCOMPARE(registry().property(service, u"BufferSize"_qs), QVariant());  // the machine's, no property

        QString out;
        // The service and the connection outlast the restart; the release request below goes
        // through the same ones.
        QCOMPARE(machine->dovractl({u"restart"_qs}), 0);
        QCOMPARE(machine->dovractl({u"trace"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"registered\ton\nallocated\t8192\nrequested\t8192\nsize\t8192\ncapabilities\t1\t0\t12\n"_qs);
        const std::array<std::uint64_t, 1> release{0};
        QCOMPARE(registry().callScalar(connection, 8, release), SimulatedDeviceRegistry::success);
        QCOMPARE(registry().property(service, u"RequestedBufferSize"_qs), QVariant(qint64(0)));
        registry().release(service);
        // Once released, the service handle answers with an empty QVariant, where it gave 0 just
        // before.
        QCOMPARE(registry().property(service, u"RequestedBufferSize"_qs), QVariant());
    }

    // The registry's folder is made by the store, only once it has checked that the folder stays
    // inside the machine, and given no mode when it exists: a link to a folder outside leaves
    // that folder as it was, and a folder its owner locked stays locked.
    void theDevicesFolderKeepsItsMode_data()
    {
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("devices");  // "link" to an outside folder of that mode, or "locked"
        QTest::addColumn<int>("mode");
        // All five verbs come to the devices folder, restart included, so its three states make
        // fifteen rows.
        const QList<QStringList> verbs{{u"trace"_qs, u"register"_qs, u"on"_qs},
                                       {u"trace"_qs, u"caps"_qs, u"1"_qs, u"0"_qs, u"12"_qs},
                                       {u"trace"_qs, u"buffer"_qs, u"0"_qs, u"0"_qs},
                                       {u"restart"_qs},
                                       {u"credmgr"_qs, u"register"_qs, u"on"_qs}};
        for (const QStringList& verb : verbs) {
            const QByteArray name = verb.join(u' ').toUtf8();
            // Two different modes are used so that setting the folder to one fixed mode would show
            // in at least one of the rows.
            QTest::addRow("%s, link out 1777", name.constData()) << verb << u"link"_qs << 01777;
            QTest::addRow("%s, link out 755", name.constData()) << verb << u"link"_qs << 0755;
            QTest::addRow("%s, locked by its owner", name.constData()) << verb << u"locked"_qs << 0;
        }
    }
    void theDevicesFolderKeepsItsMode()
    {
        QFETCH(QStringList, verb);
        QFETCH(QString, devices);
        QFETCH(int, mode);
        // A new machine must not have this folder yet, because both the link and the mkdir below
        // fail when the path exists.
        const QString inside = machine->path() + u"/devices"_qs;
        QTemporaryDir outside;
        const QString folder = devices == u"link"_qs ? outside.path() : inside;
        if (devices == u"link"_qs)
            QVERIFY(QFile::link(outside.path(), inside));
        else
            QVERIFY(QDir().mkdir(inside));
        // The mode is set explicitly because mkdir's result depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        // stat follows a link and needs no permission on the folder itself, so it can read a mode
        // of 0 as well. The mask 07777 keeps the sticky bit of 01777, which 0777 would drop. A
        // failure gives -1, which matches no row.
        const auto modeOf = [](const QString& path) {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
        };

        QString err;
        const int code = machine->dovractl(verb, nullptr, &err);
        QCOMPARE(modeOf(folder), mode);
        if (devices == u"link"_qs) {
            QCOMPARE(code, 1);
            QVERIFY2(err.count(u'\n') == 1 && err.contains(u"the folder "_qs + inside + u" is a symbolic link"_qs),
                     qPrintable(err));
            // Hidden entries are listed too, so that a leftover dot file would also count as a
            // write outside the machine.
            QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            // Its owner is kept out; the superuser is not.
            QCOMPARE(code, ::geteuid() == 0 ? 0 : 1);
        }
        // Gives the owner access again, so that a cleanup can list a folder that was locked with
        // mode 0.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }

    void refusedVerbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("status not a number") << QStringList{u"credmgr"_qs, u"status"_qs, u"lots"_qs};
        // 0x100000000 is one more than the largest 32-bit value, 0xffffffff. It is refused, not
        // cut down to 0.
        QTest::newRow("status over 32 bits") << QStringList{u"credmgr"_qs, u"status"_qs, u"0x100000000"_qs};
        QTest::newRow("register maybe") << QStringList{u"credmgr"_qs, u"register"_qs, u"maybe"_qs};
        QTest::newRow("caps of 2") << QStringList{u"trace"_qs, u"caps"_qs, u"2"_qs, u"0"_qs, u"8"_qs};
        QTest::newRow("negative flags") << QStringList{u"trace"_qs, u"caps"_qs, u"1"_qs, u"0"_qs, u"-8"_qs};
        QTest::newRow("buffer without requested") << QStringList{u"trace"_qs, u"buffer"_qs, u"0"_qs};
        QTest::newRow("buffer size negative") << QStringList{u"trace"_qs, u"buffer"_qs, u"0"_qs, u"0"_qs, u"--size"_qs, u"-1"_qs};
        QTest::newRow("restart with words") << QStringList{u"restart"_qs, u"now"_qs};
    }
    void refusedVerbs()
    {
        QFETCH(QStringList, args);
        QString err;
        // A refusal is exit code 1 with exactly one line on the error output.
        QCOMPARE(machine->dovractl(args, nullptr, &err), 1);
        QCOMPARE(err.count(u'\n'), 1);
    }
};

QTEST_MAIN(TestSimulatedDeviceRegistry)
#include "tst_SimulatedDeviceRegistry.moc"
