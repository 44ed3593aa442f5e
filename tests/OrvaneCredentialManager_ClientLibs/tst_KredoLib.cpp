// The credential-manager client library over the simulated device registry: the frames it
// sends, its argument checks, opening the connection once, its failures and what its reply block
// is told, its memory accounting and its two log sinks.

#include "LogCapture.h"
#include "TestMachine.h"

#include "KredoLib/KredoLib.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"

#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using Simulated::SimulatedDeviceRegistry;

namespace {

// Whatever the process writes on its standard output while it lives.
class StandardOutput {
public:
    StandardOutput()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        if (m_file.open())
            ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StandardOutput() { restore(); }
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Whether a line of the text begins with the library's prefix: written by the library itself,
// not by the test's log handler (which prints the log lines on standard output too).
bool hasLibraryLine(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    return std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& line) { return line.startsWith("Kredo"); });
}

struct Reply {
    QByteArray bytes;
    bool called = false;
    bool null = false;
    size_t length = 0;
};

void keepReply(const uint8_t* reply, size_t length, void* context)
{
    auto* kept = static_cast<Reply*>(context);
    kept->called = true;
    kept->null = reply == nullptr;
    kept->length = length;
    if (reply)
        kept->bytes = QByteArray(reinterpret_cast<const char*>(reply), qsizetype(length));
}

KredoStatus rejectingTransport(void**, uint8_t, uint8_t, const uint8_t*, size_t, uint8_t*, size_t*)
{
    QTest::qFail("the transport was called", __FILE__, __LINE__);
    return kKredoSuccess;
}

const QByteArray kVersionQuery = QByteArray::fromHex("445243531600000202");
const QByteArray kStatusRead = QByteArray::fromHex("445243531a00000212000000" "07000000");

} // namespace

class TestKredoLib : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    SimulatedDeviceRegistry& registry() { return machine->platform().deviceRegistry(); }
    void registerService(bool registered = true, std::uint32_t status = 0x400)
    {
        QString error;
        QVERIFY2(registry().setCredentialManager({registered, 3, status, 1}, &error), qPrintable(error));
    }
    KredoStatus readStatus(Reply* reply)
    {
        const std::uint32_t selector = 7;
        return KredoKernelControl(18, &selector, sizeof selector, keepReply, reply);
    }

private slots:
    void init()
    {
        machine = std::make_unique<TestMachine>();
        KredoLib_Reset();
        gKredoLoggingLevel[0] = 40;
        gKredoLoggingLevel[1] = 40;
    }
    void cleanup()
    {
        KredoLib_Reset();
        machine.reset();
    }

    // The frames on the wire, byte for byte: the version query once, then the requests.
    void framesOnTheWire()
    {
        registerService();
        Reply status;
        QCOMPARE(readStatus(&status), kKredoSuccess);
        QCOMPARE(status.bytes, QByteArray::fromHex("00040000"));

        const std::uint32_t write[2] = {5, 4};
        QCOMPARE(KredoKernelControl(19, write, sizeof write, nullptr, nullptr), kKredoSuccess);
        QCOMPARE(KredoKernelControl(18, nullptr, 0, nullptr, nullptr), SimulatedDeviceRegistry::badArgument);
        QCOMPARE(registry().structuredInputs(),
                 (QList<QByteArray>{kVersionQuery, kStatusRead,
                                    QByteArray::fromHex("445243531a00000213000000" "05000000" "04000000"),
                                    QByteArray::fromHex("445243531a00000212000000")}));
        QCOMPARE(registry().credentialManager(nullptr)->profile, 4u);

        // Data of the largest length is sent whole.
        const QByteArray largest(qsizetype(kKredoMaxDataLength), '\x5a');
        KredoKernelControl(18, largest.constData(), size_t(largest.size()), nullptr, nullptr);
        QCOMPARE(registry().structuredInputs().last().size(), qsizetype(kKredoHeaderSize + 4 + kKredoMaxDataLength));
        QCOMPARE(registry().structuredInputs().last().right(largest.size()), largest);
    }

    void invalidArguments_data()
    {
        QTest::addColumn<bool>("transport");
        QTest::addColumn<bool>("context");
        QTest::addColumn<bool>("data");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("replyLength");
        QTest::newRow("no transport") << false << true << true << 4 << true << true;
        QTest::newRow("no context pointer") << true << false << true << 4 << true << true;
        QTest::newRow("data without a length") << true << true << true << 0 << true << true;
        QTest::newRow("a length without data") << true << true << false << 4 << true << true;
        QTest::newRow("data over the limit") << true << true << true << int(kKredoMaxDataLength + 1) << true << true;
        QTest::newRow("a reply length without a reply") << true << true << true << 4 << false << true;
    }
    // Refused before anything is sent.
    void invalidArguments()
    {
        QFETCH(bool, transport);
        QFETCH(bool, context);
        QFETCH(bool, data);
        QFETCH(int, length);
        QFETCH(bool, reply);
        QFETCH(bool, replyLength);
        const QByteArray bytes(qsizetype(kKredoMaxDataLength + 1), '\1');
        void* slot = nullptr;
        uint8_t buffer[8] = {};
        size_t capacity = sizeof buffer;
        QCOMPARE(LibCall_KredoKernelControl(transport ? rejectingTransport : nullptr, context ? &slot : nullptr, 18,
                                            data ? bytes.constData() : nullptr, size_t(length), reply ? buffer : nullptr,
                                            replyLength ? &capacity : nullptr),
                 kKredoInvalidArgument);
        // Through the entry, the same data and length reach nothing.
        if (transport && context && reply) {
            registerService();
            QCOMPARE(KredoKernelControl(18, data ? bytes.constData() : nullptr, size_t(length), nullptr, nullptr),
                     kKredoInvalidArgument);
            QVERIFY(registry().structuredInputs().isEmpty());
        }
    }

    // Without the service every request fails, and each looks for it again.
    void unregisteredServiceIsLookedForAgain()
    {
        Reply reply;
        QCOMPARE(readStatus(&reply), kKredoUnavailable);
        registerService(false);
        QCOMPARE(readStatus(&reply), kKredoUnavailable);
        QVERIFY(registry().structuredInputs().isEmpty());
        registerService(true);
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        QCOMPARE(registry().structuredInputs(), (QList<QByteArray>{kVersionQuery, kStatusRead}));
    }

    // A refused open is tried again by the next request; a failed version query fails only the
    // request that opened the connection.
    void openingFailures()
    {
        registerService();
        Reply reply;
        registry().failNextOpen();
        QCOMPARE(readStatus(&reply), SimulatedDeviceRegistry::notPermitted);
        QVERIFY(registry().structuredInputs().isEmpty());

        registry().failNextCall(SimulatedDeviceRegistry::failed);
        QCOMPARE(readStatus(&reply), SimulatedDeviceRegistry::failed);
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        QCOMPARE(registry().structuredInputs(), (QList<QByteArray>{kVersionQuery, kStatusRead}));
        QCOMPARE(registry().openConnections(SimulatedDeviceRegistry::kCredentialManagerClass), 1);
    }

    void failedRequestsHandTheBlockAnEmptyBuffer_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("registry status") << u"call"_qs;
        QTest::newRow("reply longer than the buffer") << u"length"_qs;
    }
    // The block runs after a failure too, with the zero-filled buffer and its whole length; a
    // registry that says it wrote more than the buffer holds is not believed.
    void failedRequestsHandTheBlockAnEmptyBuffer()
    {
        QFETCH(QString, failure);
        registerService();
        Reply reply;
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        if (failure == u"call"_qs)
            registry().failNextCall(SimulatedDeviceRegistry::failed);
        else
            registry().misreportNextReplyLength(qint64(kKredoReplyCapacity));
        LogCapture log;
        reply = {};
        QVERIFY(readStatus(&reply) != kKredoSuccess);
        QVERIFY(reply.called);
        QVERIFY(!reply.null);
        QCOMPARE(reply.length, size_t(kKredoReplyCapacity));
        QCOMPARE(reply.bytes, QByteArray(qsizetype(kKredoReplyCapacity), '\0'));
        if (failure == u"call"_qs)
            QVERIFY(log.contains(u"KredoLib: performCommand: cmd(26) on CS[0] -> err 0x7d06 (32006)."_qs));
    }

    // With the default thresholds a request writes one line, on the system log; lower
    // thresholds show the rest, the memory trace among it. A failure's trace lines go to the log
    // as well: nothing of the library ever reaches standard output, which is the host's.
    void logging()
    {
        registerService();
        Reply reply;
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        {
            LogCapture log;
            StandardOutput output;
            QCOMPARE(readStatus(&reply), kKredoSuccess);
            QVERIFY(!output.text().contains("Kredo: "));
            QCOMPARE(log.messages(), QStringList{u"KredoLib: performCommand: cmd(26) on CS[0] -> ok."_qs});
        }
        {
            LogCapture log;
            StandardOutput output;
            registry().failNextCall(SimulatedDeviceRegistry::failed);
            QVERIFY(readStatus(&reply) != kKredoSuccess);
            QVERIFY(!hasLibraryLine(output.text()));
            QVERIFY(log.contains(u"Kredo: LibCall_KredoKernelControl: returning, err = 32006."_qs, QtInfoMsg));
        }
        gKredoLoggingLevel[0] = 10;
        gKredoLoggingLevel[1] = 10;
        LogCapture log;
        StandardOutput output;
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        QVERIFY(!hasLibraryLine(output.text()));
        const QString written = log.messages().join(u'\n');
        QVERIFY(log.contains(u"Kredo: LibCall_BuildCommand: called."_qs));
        QVERIFY(written.contains(u"Kredo: kredo_mem_alloc_info: mem: type=<data> ptr="_qs));
        QVERIFY(written.contains(u"size=16 (total=16 raw=0 data=16 types=0) LibCall:22 (LibCall_BuildCommand)."_qs));
        QVERIFY(written.contains(u"size=16 (total=0 raw=0 data=16 types=0) KredoLib:134 (performCommand)."_qs));
        QVERIFY(log.contains(u"KredoLib: KredoKernelControl: called."_qs));
        QVERIFY(log.contains(u"KredoLib: KredoKernelControl: returning, err = 0, code=18."_qs));
    }

    // The connection is opened once: the version is logged at its level, once.
    void serverVersion()
    {
        registerService();
        gKredoLoggingLevel[1] = 20;
        LogCapture log;
        Reply reply;
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        QCOMPARE(log.count(u"KredoLib: getServerVersion: Server version is 3."_qs), 1);
    }

    // Every allocation is freed, and a free of more than is counted stops at 0.
    void memoryAccounting()
    {
        registerService();
        Reply reply;
        QCOMPARE(readStatus(&reply), kKredoSuccess);
        uint64_t total = 1, data = 1, types = 1;
        kredo_mem_counters(&total, &data, &types);
        QCOMPARE(total, 0u);
        QCOMPARE(data, 0u);
        QCOMPARE(types, 0u);

        void* block = kredo_mem_alloc_data(8);
        kredo_mem_alloc_info("<data>", block, 8, "test", 1, "memoryAccounting");
        kredo_mem_free_info("<data>", block, 100, "test", 2, "memoryAccounting");
        kredo_mem_free_data(block, 8);
        kredo_mem_free_data(nullptr, 100);
        kredo_mem_counters(&total, &data, nullptr);
        QCOMPARE(total, 0u);
        QCOMPARE(data, 0u);
    }

    void buildCommand()
    {
        size_t size = 0;
        QVERIFY(!LibCall_BuildCommand(22, 0, 0, nullptr, 1, &size));
        QVERIFY(!LibCall_BuildCommand(22, 0, 0, nullptr, 0, nullptr));
        const uint8_t payload = 2;
        QVERIFY(!LibCall_BuildCommand(22, 0, 0, &payload, SIZE_MAX - 7, &size));
        uint8_t* command = LibCall_BuildCommand(22, 0, 9, &payload, 1, &size);
        QVERIFY(command);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(command), qsizetype(size)), QByteArray::fromHex("445243531600090202"));
        kredo_mem_free_info("<data>", command, size, "test", 1, "buildCommand");
        kredo_mem_free_data(command, size);
    }
};

QTEST_GUILESS_MAIN(TestKredoLib)
#include "tst_KredoLib.moc"
