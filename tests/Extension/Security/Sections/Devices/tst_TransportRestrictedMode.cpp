// The accessory-security model over the simulated credential-manager service: what it reads at
// creation, and every road of a change of the configuration (written, refused, failed).

#include "LogCapture.h"
#include "PoolGate.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "KredoLib/KredoLib.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAuthorizationDatabase.h"
#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Security/Sections/Devices/TransportRestrictedMode.h"
#include "Support/PendingLoads.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <optional>

using Simulated::SimulatedDeviceRegistry;

// Runs the model against a simulated credential-manager service and judges it from both ends: the
// values, signals and log lines of the model, and the requests and profile recorded by the
// service. Creating the model starts a read in the background, and setting a configuration asks
// for authorization before it writes. Tests therefore wait for `loaded` before a change and for
// the pending loads to settle before they look at the service. PoolGate holds background work
// where the order of events matters. Machine and library state are renewed for each test and each
// data row.
class TestTransportRestrictedMode : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;

    // Asks the current machine every time, because `init` replaces it and a kept reference would
    // dangle.
    SimulatedDeviceRegistry& registry() { return machine->platform().deviceRegistry(); }
    // The requests the model sent, past the connection's version query.
    QList<QByteArray> requests()
    {
        // Works on a copy of the service's list. The byte at index 4 is compared with the version
        // command, and only a first entry of that kind is dropped, so a version query sent later
        // would be counted as a request.
        QList<QByteArray> sent = registry().structuredInputs();
        if (!sent.isEmpty() && sent.first().at(4) == char(kKredoServerVersionCommand))
            sent.removeFirst();
        return sent;
    }

private slots:
    // Qt Test calls this before every data row, not just every function. The library is reset once
    // the new machine stands, so no connection from an earlier row is carried into this one.
    void init()
    {
        machine = std::make_unique<TestMachine>();
        TestAppSources::addAdministrator(*machine);
        KredoLib_Reset();
    }
    void cleanup()
    {
        // The library is reset while the machine still exists; `machine.reset()` then destroys the
        // service behind it.
        KredoLib_Reset();
        machine.reset();
    }

    // The service holds profile 7 in every row, so a shown 7 means it was really read. With none
    // of the bits 0x001, 0x400 and 0x800 set, the model shows 4 after the status request alone. A
    // failed read shows 2.
    void readAtCreation_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<uint>("status");
        QTest::addColumn<bool>("configurationFails");
        QTest::addColumn<uint>("shownStatus");
        QTest::addColumn<uint>("configuration");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("no bit that calls for it") << true << 0u << false << 0u << 4u << 1 << QStringList{};
        QTest::newRow("0x001") << true << 0x001u << false << 0x001u << 7u << 2 << QStringList{};
        QTest::newRow("0x400") << true << 0x400u << false << 0x400u << 7u << 2 << QStringList{};
        // 0x812 is 0x800 with 0x010 and 0x002 added: one deciding bit is enough, and the others
        // must not disturb it.
        QTest::newRow("0x800 with other bits") << true << 0x812u << false << 0x812u << 7u << 2 << QStringList{};
        QTest::newRow("unreadable configuration") << true << 0x400u << true << 0x400u << 2u << 2
                                                  << QStringList{QString::number(SimulatedDeviceRegistry::failed)};
        // The unread status shows as 0xFFFFFFFF, which has the deciding bits set as well. Two
        // errors are expected, yet no request reaches a service.
        QTest::newRow("no service") << false << 0u << false << 0xFFFFFFFFu << 2u << 0
                                    << QStringList{u"-5"_qs, u"-5"_qs};
    }
    void readAtCreation()
    {
        QFETCH(bool, registered);
        QFETCH(uint, status);
        QFETCH(bool, configurationFails);
        QFETCH(uint, shownStatus);
        QFETCH(uint, configuration);
        QFETCH(int, sent);
        QFETCH(QStringList, errors);
        QString error;
        // The third value is the status and the last the stored profile; the later tests read that
        // profile back through `credentialManager`.
        QVERIFY2(registry().setCredentialManager({registered, 3, status, 7}, &error), qPrintable(error));
        // The connection is open already (a request of its own); the status read answers, the
        // configuration read fails.
        if (configurationFails) {
            // Without this call the version query of a new connection would use up the one call
            // that is let through, and the status read would fail instead of the configuration
            // read.
            KredoKernelControl(18, nullptr, 0, nullptr, nullptr);
            registry().failNextCall(SimulatedDeviceRegistry::failed, 1);
        }
        LogCapture log;
        // Held in an optional so that it can be released in mid-test. While it stands the read
        // cannot finish, which makes the check that `loaded` is still false dependable.
        std::optional<PoolGate> gate(std::in_place);  // holds the read, however fast the service answers
        TransportRestrictedMode model;
        QCOMPARE(model.loaded(), false);
        gate.reset();
        QTRY_VERIFY(model.loaded());
        QCOMPARE(model.status(), shownStatus);
        QCOMPARE(uint(model.configuration()), configuration);
        // The extra call that opened the connection is taken off. In the failing row the service
        // saw that call, the status read and the configuration read: 3 - 1 = 2.
        QCOMPARE(requests().size() - (configurationFails ? 1 : 0), qsizetype(sent));
        QStringList logged;
        for (const LogCapture::Entry& entry : log.entries()) {
            // Other output is ignored; only critical lines of this category are compared, in the
            // order they were logged.
            if (entry.type == QtCriticalMsg && entry.category == u"com.orvane.zemvar.shared"_qs)
                logged.append(entry.message);
        }
        QCOMPARE(logged, errors);
    }

    // Every row starts at profile 7 and asks for 4. A refused write still counts as one, because
    // the request reached the service, while the two failures of authorization send nothing.
    void changeOfConfiguration_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<uint>("shown");    // after the road
        QTest::addColumn<uint>("stored");   // in the service
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("written") << u"authorize"_qs << 4u << 4u << 1 << u"4"_qs;
        QTest::newRow("cancelled") << u"cancel"_qs << 7u << 7u << 0 << u"Authentication error: "_qs;
        QTest::newRow("no view to ask") << u"no view"_qs << 7u << 7u << 0 << u"Authentication error: "_qs;
        QTest::newRow("write refused") << u"write fails"_qs << 7u << 7u << 1
                                       << u"Unable to change TRM configuration: "_qs + QString::number(SimulatedDeviceRegistry::failed);
    }
    void changeOfConfiguration()
    {
        QFETCH(QString, road);
        QFETCH(uint, shown);
        QFETCH(uint, stored);
        QFETCH(int, writes);
        QFETCH(QString, logged);
        QString error;
        QVERIFY2(registry().setCredentialManager({true, 3, 0x400, 7}, &error), qPrintable(error));
        QWindow window;
        AuthenticationWindowHost host(&window);
        if (road != u"no view"_qs)
            host.registerHost();
        TransportRestrictedMode model;
        QTRY_VERIFY(model.loaded());
        // Taken after loading, so the requests of the first read do not count as writes.
        const qsizetype before = requests().size();

        if (road == u"cancel"_qs)
            machine->platform().prompts().cancelNextPrompt();
        else
            machine->platform().prompts().answerNextPrompt(u"admin"_qs, TestAppSources::kAdminPassword);
        // Set only now that the model has loaded, so the next call to fail is the write and not
        // one of the reads.
        if (road == u"write fails"_qs)
            registry().failNextCall(SimulatedDeviceRegistry::failed);

        LogCapture log;
        QSignalSpy changed(&model, &TransportRestrictedMode::configurationChanged);
        model.setConfiguration(KredoTRMConfig_Profile(4));
        const auto said = [&] {
            const QStringList messages = log.messages();
            return std::any_of(messages.cbegin(), messages.cend(), [&](const QString& message) {
                // The success line is just "4" and is compared whole; the error lines are compared
                // by their beginning, since more text may follow.
                return logged == u"4"_qs ? message == logged : message.startsWith(logged);
            });
        };
        // The log line comes first because the configuration is no proof on the failing roads: it
        // is 7 before the change as well as after it.
        QTRY_VERIFY(said());
        QTRY_COMPARE(uint(model.configuration()), shown);
        QTRY_VERIFY(PendingLoads::shared().settled());
        QCOMPARE(registry().credentialManager(nullptr)->profile, stored);
        QCOMPARE(requests().size() - before, qsizetype(writes));
        // A written change signals once, 7 to 4. A failed one signals twice, 7 to 4 and back to 7,
        // so the page shows the choice and then takes it back.
        QCOMPARE(changed.size(), shown == 4u ? 1 : 2);
        QVERIFY(!model.isResettingSettingOnError());
        QCOMPARE(model.status(), 0x400u);  // never read again

        // The value held already: nothing is asked or sent.
        const int prompts = machine->platform().prompts().promptsBegun();
        model.setConfiguration(model.configuration());
        // There is no event to wait for when nothing should happen, so some real time is given for
        // a wrong prompt or request to appear.
        QTest::qWait(50);
        QCOMPARE(machine->platform().prompts().promptsBegun(), prompts);
        QCOMPARE(requests().size() - before, qsizetype(writes));
    }

    // Changes authorized together (the first prompt's credentials answer the next ones) are
    // written in the order chosen: the last one is stored and shown.
    void changesAreWrittenInTheOrderChosen()
    {
        QString error;
        QVERIFY2(registry().setCredentialManager({true, 3, 0x400, 7}, &error), qPrintable(error));
        // The right has to be shared for one prompt to serve the later changes; otherwise each of
        // them would need an answer of its own.
        QVERIFY(!machine->platform().authorizationDatabase().setShared({u"system.preferences"_qs}, true));
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        TransportRestrictedMode model;
        QTRY_VERIFY(model.loaded());
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, TestAppSources::kAdminPassword);
        // This first change uses the only prepared answer and leaves profile 4 stored before the
        // rounds begin.
        model.setConfiguration(KredoTRMConfig_Profile(4));
        QTRY_COMPARE(registry().credentialManager(nullptr)->profile, 4u);
        QTRY_VERIFY(PendingLoads::shared().settled());
        // Each round chooses 1 and then 2 or 3 in turn: round 0 ends at 2, round 1 at 3. The final
        // value differs from that of the round before, so a leftover cannot pass, and repeating
        // gives a wrong order several chances to show.
        for (uint round = 0; round < 8; ++round) {
            {
                // Keeps background work from starting until both changes are chosen and their
                // authorizations answered, so the two writes are really pending together. The end
                // of the block releases them.
                PoolGate gate;
                model.setConfiguration(KredoTRMConfig_Profile(1));
                model.setConfiguration(KredoTRMConfig_Profile(2 + round % 2));
                // The answers of the authorizations (queued calls), and nothing else.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            }
            QTRY_VERIFY(PendingLoads::shared().settled());
            QCOMPARE(registry().credentialManager(nullptr)->profile, 2 + round % 2);
            QCOMPARE(uint(model.configuration()), 2 + round % 2);
        }
        // One prompt has covered all 17 changes, the first one and two in each of the 8 rounds.
        QCOMPARE(machine->platform().prompts().promptsBegun(), 1);
    }
};

// The QWindow objects need a QGuiApplication, which this macro creates when Qt GUI is in use; the
// guiless variant would not.
QTEST_MAIN(TestTransportRestrictedMode)
#include "tst_TransportRestrictedMode.moc"
