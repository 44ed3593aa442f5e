/*
 * Checks the simulated disk encryption and the services around it: trust circle, automatic login,
 * display names, local authentication and accounts. A test sets up a machine, changes it through
 * dovractl or the simulated services, and reads the result through the Platform interfaces that
 * the program itself uses. Those accessors take no machine, so a TestMachine has to exist before
 * they are called and for as long as their results are used. Time moves only when a test advances
 * the machine's clock, which makes remaining conversion times exact. The encryption tests share
 * one fixture type but build a new one each time, so no state passes between them.
 */
#include "LogCapture.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "DiskEncryption/LocalAuthBridge.h"
#include "Support/AccountsUtilities.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/DiskEncryptionService.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Platform/TrustCircle.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"
#include "Platform/Simulated/SimulatedTrustCircle.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using Service = Simulated::SimulatedDiskEncryptionService;

namespace {

// A machine with an administrator (ada) and a standard user (stan), and the data volume's handle.
struct Fixture {
    // Declared before the handle, so the machine exists when the constructor opens it and is
    // destroyed after the fixture's own reference to the handle is gone.
    TestMachine machine;
    std::shared_ptr<Platform::DiskEncryptionHandle> handle;
    // Both users have passwords. This matters because a single user without one is enough to make
    // enable() fail, whoever asks.
    Fixture()
    {
        QString error;
        machine.platform().directory().addUser(u"ada"_qs, u"Ada Lee"_qs, "right horse", true, &error);
        machine.platform().directory().addUser(u"stan"_qs, QString(), "standard pw", false, &error);
        handle = Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, nullptr);
    }
    static Platform::DiskEncryptionCredentials ada() { return {u"ada"_qs, u"right horse"_qs}; }
    // Returns what the show verb prints, in lines of a name, a tab and values. The tests look for
    // whole lines including the line break, so that "enabled\ton\n" cannot match a longer value.
    QString show()
    {
        QString out;
        machine.dovractl({u"encryption"_qs, u"show"_qs}, &out);
        return out;
    }
};

} // namespace

class TestSimulatedDiskEncryption : public QObject {
    Q_OBJECT

private slots:
    void onlyAnAdministratorWithTheirPasswordIsTaken_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("administrator") << u"ada"_qs << u"right horse"_qs << true;
        QTest::newRow("wrong password") << u"ada"_qs << u"wrong horse"_qs << false;
        QTest::newRow("empty password") << u"ada"_qs << QString() << false;
        // The password is right here; it is the missing administrator role that gets the request
        // refused.
        QTest::newRow("standard user") << u"stan"_qs << u"standard pw"_qs << false;
        QTest::newRow("unknown user") << u"nobody"_qs << u"right horse"_qs << false;
    }
    void onlyAnAdministratorWithTheirPasswordIsTaken()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, taken);
        Fixture f;
        Platform::Error error;
        // Enabling and creating a key must apply the same credential check, so both are tried with
        // the same pair and have to agree with the row.
        QCOMPARE(f.handle->enable({name, password}, &error, nullptr), taken);
        QCOMPARE(f.handle->status().enabled, taken);
        QCOMPARE(f.handle->createRecoveryKey(std::nullopt, {name, password}, Platform::RecoveryMechanism::personal,
                                             &error).has_value(),
                 taken);
        // An unknown user, a wrong password and a standard user all give the same code, so the
        // caller cannot tell the cases apart by it.
        if (!taken)
            QCOMPARE(error.code, int(Platform::DiskEncryptionService::credentialsRefused));
    }

    // Enabled flips when the request is taken; the conversion then runs on the platform clock.
    void enablingStartsAConversionOnTheClock()
    {
        Fixture f;
        Service& service = f.machine.platform().diskEncryption();
        // Whole seconds left, rounded down from milliseconds, or nothing when no conversion
        // exists. A finished conversion and one with 0 seconds left are therefore different
        // answers.
        const auto left = [&]() -> std::optional<qint64> {
            const std::optional<Service::Conversion> conversion = service.conversion(nullptr);
            return conversion ? std::optional<qint64>(conversion->remainingMilliseconds / 1000) : std::nullopt;
        };
        Platform::Error error;
        QVERIFY(f.handle->enable(Fixture::ada(), &error, nullptr));
        QVERIFY(f.handle->status().enabled);
        // A new conversion takes 120 seconds. Advancing by 100 leaves 20, which the pause then has
        // to preserve.
        QCOMPARE(left(), std::optional<qint64>(120));
        QVERIFY(f.show().contains(u"enabled\ton\n"_qs));
        QVERIFY(f.show().contains(u"conversion\tencrypt\trunning\t"_qs));
        f.machine.advance(100s);
        QCOMPARE(left(), std::optional<qint64>(20));
        QVERIFY(service.pauseConversion(Service::Substate::pausedThermal, nullptr));
        // An hour is far more than the 20 seconds left, so a pause that failed to stop the count
        // would end the conversion here.
        f.machine.advance(1h);
        QCOMPARE(left(), std::optional<qint64>(20));
        QCOMPARE(service.conversion(nullptr)->substate, Service::Substate::pausedThermal);
        QVERIFY(service.resumeConversion(nullptr));
        f.machine.advance(20s);
        // After the last 20 seconds the conversion is gone altogether, not kept with nothing
        // remaining.
        QCOMPARE(left(), std::nullopt);
        // The volume stays enabled after its conversion ends, so asking again is refused even with
        // good credentials.
        QVERIFY(!f.handle->enable(Fixture::ada(), &error, nullptr));
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::alreadyInThatState));
        // Disabling mirrors enabling: the state turns off at once, and a new conversion of the
        // decrypt kind starts.
        QVERIFY(f.handle->disable(Fixture::ada(), &error));
        QVERIFY(f.show().contains(u"enabled\toff\n"_qs));
        QCOMPARE(service.conversion(nullptr)->kind, Service::ConversionKind::decrypt);
    }

    void usersWithoutPasswordsStopEnabling()
    {
        Fixture f;
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, u"x"_qs, u"--no-password"_qs}), 0);
        // Both fields are "x" because the verb was given only a name.
        QCOMPARE(f.handle->usersWithEmptyPasswords(), (QList<Platform::DiskEncryptionUser>{{u"x"_qs, u"x"_qs}}));
        // Having no password is not the same as having an empty one: verifying the empty string
        // for this user fails.
        QVERIFY(!Platform::directory().verifyPassword(u"x"_qs, ""));
        Platform::Error error;
        QList<Platform::DiskEncryptionUser> users;
        // Ada's credentials are good, so the refusal comes from user x alone. The last argument
        // receives the users in the way; callers that don't need them pass nullptr.
        QVERIFY(!f.handle->enable(Fixture::ada(), &error, &users));
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::usersHaveEmptyPasswords));
        QCOMPARE(users.size(), 1);
        QVERIFY(!f.handle->status().enabled);
    }

    // Keys live in an owner-only file; no verb prints one.
    void recoveryKeys()
    {
        Fixture f;
        Platform::Error error;
        const std::optional<Platform::RecoveryKey> key =
            f.handle->createRecoveryKey(std::nullopt, Fixture::ada(), Platform::RecoveryMechanism::personal, &error);
        QVERIFY(key && !key->text.isEmpty());
        // Reading a key back takes no credentials, unlike creating or deleting one.
        QCOMPARE(f.handle->recoveryKey(Platform::RecoveryMechanism::personal, &error)->text, key->text);
        QVERIFY(!f.handle->recoveryKey(Platform::RecoveryMechanism::deviceManagement, &error));
        // The mechanisms in the status follow from the keys that exist, so one personal key gives
        // exactly one mechanism.
        QCOMPARE(f.handle->status().mechanisms, Platform::RecoveryMechanisms(Platform::RecoveryMechanism::personal));
        const QString keys = f.machine.path() + u"/recoverykeys.plist"_qs;
        // QFileDevice permissions are hexadecimal flags: 0x0070 covers the group and 0x0007
        // everyone else. A file that only its owner can read and write gives 0 under the mask
        // 0x0077.
        QCOMPARE(QFile::permissions(keys) & 0x0077, QFileDevice::Permissions());
        QVERIFY(f.show().contains(u"keys\tpersonal\n"_qs));
        QVERIFY(!f.show().contains(key->text));

        // Naming a mechanism that already has a key must keep that key. Only the institutional one
        // is new, and the personal text still equals the one created above.
        QCOMPARE(f.machine.dovractl({u"encryption"_qs, u"mechanisms"_qs, u"personal"_qs, u"institutional"_qs}), 0);
        QCOMPARE(f.handle->recoveryKey(Platform::RecoveryMechanism::personal, &error)->text, key->text);  // kept
        QVERIFY(f.show().contains(u"keys\tpersonal,institutional\n"_qs));
        QVERIFY(f.handle->deleteRecoveryKey(Fixture::ada(), Platform::RecoveryMechanism::personal, &error));
        // The second deletion finds nothing to remove and says so with its own error code,
        // although the institutional key is still there.
        QVERIFY(!f.handle->deleteRecoveryKey(Fixture::ada(), Platform::RecoveryMechanism::personal, &error));
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::noSuchRecoveryKey));
        QCOMPARE(f.machine.dovractl({u"encryption"_qs, u"escrow"_qs, u"allowed"_qs}), 0);
        QVERIFY(f.handle->status().escrowAllowed);
        // Allowing escrow makes deviceManagement the mechanism to use, even though no key of that
        // kind has been made. The choice depends on the status, not on an existing key.
        QCOMPARE(Platform::escrowMechanism(f.handle->status()), Platform::RecoveryMechanism::deviceManagement);
    }

    // Call::open has no row: the fixture has already opened its handle before a failure can be
    // armed.
    void eachCallCanBeFailedOnce_data()
    {
        QTest::addColumn<int>("call");
        QTest::newRow("recovery key") << int(Service::Call::recoveryKey);
        QTest::newRow("create") << int(Service::Call::createRecoveryKey);
        QTest::newRow("delete") << int(Service::Call::deleteRecoveryKey);
        QTest::newRow("enable") << int(Service::Call::enable);
        QTest::newRow("disable") << int(Service::Call::disable);
    }
    void eachCallCanBeFailedOnce()
    {
        QFETCH(int, call);
        Fixture f;
        Platform::Error error;
        // Performs the chosen call once and says whether it succeeded. It runs twice, so each case
        // has to set up what it needs again and must work after a failed first run.
        const auto run = [&] {
            switch (Service::Call(call)) {
            // No key exists here, so the result is empty in both runs. Success shows only in the
            // error, which has to be cleared first or the failure of the first run would still be
            // seen in the second.
            case Service::Call::recoveryKey: {
                error = {};
                f.handle->recoveryKey(Platform::RecoveryMechanism::personal, &error);
                return error.domain.isEmpty();
            }
            case Service::Call::createRecoveryKey:
                return f.handle->createRecoveryKey(std::nullopt, Fixture::ada(), Platform::RecoveryMechanism::personal, &error)
                    .has_value();
            // A key has to exist or the deletion would fail for lack of one. The armed failure
            // belongs to the deletion, so this creation does not use it up.
            case Service::Call::deleteRecoveryKey:
                f.handle->createRecoveryKey(std::nullopt, Fixture::ada(), Platform::RecoveryMechanism::personal, &error);
                return f.handle->deleteRecoveryKey(Fixture::ada(), Platform::RecoveryMechanism::personal, &error);
            case Service::Call::enable: return f.handle->enable(Fixture::ada(), &error, nullptr);
            // Disabling needs an enabled volume. Setting the state directly avoids going through
            // enable() and its checks.
            case Service::Call::disable:
                f.machine.platform().diskEncryption().setEnabled(true, nullptr);
                return f.handle->disable(Fixture::ada(), &error);
            case Service::Call::open: break;
            }
            return false;
        };
        f.machine.platform().diskEncryption().controls().failNext(Service::Call(call));
        QVERIFY(!run());
        QCOMPARE(error.code, int(Platform::DiskEncryptionService::stateUnavailable));
        // The same call now succeeds, which shows that the failure was used up by the first run.
        QVERIFY(run());
    }

    void trustCircle()
    {
        Fixture f;
        // Created before the verbs run, so the later answers show that the circle reads the
        // current state and not a copy from its creation.
        const auto circle = Platform::trustCircle().create();
        Platform::Error error;
        // The optional separates a known "off" from an answer that could not be had.
        QCOMPARE(circle->isSecrelleSyncEnabled(&error), std::optional<bool>(false));
        QCOMPARE(f.machine.dovractl({u"trust"_qs, u"sync"_qs, u"on"_qs}), 0);
        QCOMPARE(f.machine.dovractl({u"trust"_qs, u"peers"_qs, u"2"_qs}), 0);
        QCOMPARE(circle->isSecrelleSyncEnabled(&error), std::optional<bool>(true));
        QCOMPARE(circle->totalTrustedPeers(&error), std::optional<int>(2));
        // The encryption status reports the trust circle's number of peers, also through a handle
        // opened before the number was set.
        QCOMPARE(f.handle->status().totalTrustedPeers, 2);
        f.machine.platform().trustCircle().controls().failNext(Simulated::SimulatedTrustCircle::Call::secrelleSync);
        // This tests for a missing answer, not for false: sync is still on, and only the armed
        // failure keeps the value back.
        QVERIFY(!circle->isSecrelleSyncEnabled(&error));
        QCOMPARE(error.domain, u"TrustCircle"_qs);
    }

    void automaticLogin()
    {
        Fixture f;
        QVERIFY(!Platform::administration().automaticLoginUser());
        QCOMPARE(f.machine.dovractl({u"login"_qs, u"autologin"_qs, u"stan"_qs}), 0);
        QCOMPARE(Platform::administration().automaticLoginUser(), std::optional<QString>(u"stan"_qs));
        // Only an existing user can be set for automatic login, whereas the word "none" below
        // clears the setting.
        QVERIFY(f.machine.dovractl({u"login"_qs, u"autologin"_qs, u"nobody"_qs}) != 0);
        QCOMPARE(f.machine.dovractl({u"login"_qs, u"autologin"_qs, u"none"_qs}), 0);
        QVERIFY(!Platform::administration().automaticLoginUser());
    }

    // The file manager shows the root of the file system as the data volume, by its name.
    void theRootShowsAsTheDataVolume()
    {
        TestMachine machine;
        QCOMPARE(Platform::workspace().displayName(u"/"_qs), u"Main Disk"_qs);
        QCOMPARE(machine.dovractl({u"encryption"_qs, u"name"_qs, u"Work <b>Disk</b>"_qs}), 0);
        // The name comes back unchanged with its markup characters, so code that shows it as rich
        // text has to escape it first.
        QCOMPARE(Platform::workspace().displayName(u"/"_qs), u"Work <b>Disk</b>"_qs);
        QCOMPARE(Platform::workspace().displayName(MachineLayout::app(u"Notes"_qs)), u"Notes"_qs);
        // A component of the system without a display name of its own shows without its extension.
        QCOMPARE(Platform::workspace().displayName(u"/Dovra/System/Library/Components/Locari.dvlib"_qs), u"Locari"_qs);
        // An ordinary file keeps its extension, unlike the application and the system component
        // above. The test does not create this file, so the name comes from the path.
        QCOMPARE(Platform::workspace().displayName(u"/Homes/ana/notes.txt"_qs), u"notes.txt"_qs);
    }

    void dovractlRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown mechanism") << QStringList{u"encryption"_qs, u"mechanisms"_qs, u"personal"_qs, u"paper"_qs};
        QTest::newRow("unknown substate") << QStringList{u"encryption"_qs, u"pause"_qs, u"sleepy"_qs};
        QTest::newRow("unknown conversion") << QStringList{u"encryption"_qs, u"convert"_qs, u"shred"_qs};
        QTest::newRow("negative seconds")
            << QStringList{u"encryption"_qs, u"convert"_qs, u"encrypt"_qs, u"--seconds"_qs, u"-5"_qs};
        QTest::newRow("negative peers") << QStringList{u"trust"_qs, u"peers"_qs, u"-1"_qs};
        QTest::newRow("escrow maybe") << QStringList{u"encryption"_qs, u"escrow"_qs, u"maybe"_qs};
        // This one fails because of the machine's state: a new machine has no conversion to pause.
        QTest::newRow("pause without a conversion") << QStringList{u"encryption"_qs, u"pause"_qs, u"battery"_qs};
        QTest::newRow("login alone") << QStringList{u"login"_qs};
        QTest::newRow("empty volume name") << QStringList{u"encryption"_qs, u"name"_qs, u""_qs};
        // A name made only of spaces counts as empty.
        QTest::newRow("blank volume name") << QStringList{u"encryption"_qs, u"name"_qs, u"  "_qs};
        QTest::newRow("volume name with a line break") << QStringList{u"encryption"_qs, u"name"_qs, u"a\nb"_qs};
    }
    void dovractlRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString error;
        QVERIFY(machine.dovractl(args, nullptr, &error) != 0);
        QVERIFY2(error.startsWith(u"dovractl: "_qs), qPrintable(error));
        QCOMPARE(error.count(u'\n'), 1);
        // A refused verb must leave no trace, so none of the three state files may have been
        // created.
        for (const QString& name : {u"trust.plist"_qs, u"recoverykeys.plist"_qs, u"volume.plist"_qs})
            QVERIFY(!QFile::exists(machine.path() + u'/' + name));
    }

    // The bridge turns an externalized context back into the live one, in this process only.
    void localAuthenticationBridge()
    {
        TestMachine machine;
        const auto context = Platform::localAuthentication().createContext();
        Platform::Error error;
        // The result is compared as the same object, not as an equal one: the bridge has to find
        // the live context again.
        QCOMPARE(LocalAuthBridge::makeLocalAuthContext(QVariant(context->externalizedContext()), &error), context);

        LogCapture log;
        // A value of the wrong type is reported twice, in the error and as a critical log message,
        // which is why the log capture starts before this call.
        QVERIFY(!LocalAuthBridge::makeLocalAuthContext(QVariant(42), &error));
        QCOMPARE(error.code, int(LocalAuthBridge::invalidArgument));
        QCOMPARE(error.message, u"Invalid kredoContext."_qs);
        QVERIFY(log.contains(u"Invalid kredoContext"_qs, QtCriticalMsg));
        // No data: a context is asked for and none is made.
        QVERIFY(!LocalAuthBridge::makeLocalAuthContext(QVariant(), &error));
        QCOMPARE(error.code, int(LocalAuthBridge::contextCreationFailed));
        // Bytes are the right kind of value, but they belong to no live context, so none is
        // returned.
        QVERIFY(!LocalAuthBridge::makeLocalAuthContext(QVariant(QByteArray("forged")), &error));

        // Both arguments are unusable here, and the error names the context, so that is the one
        // reported.
        QVERIFY(!LocalAuthBridge::copyContextCredential(QVariant(u"not a context"_qs), -1, &error));
        QCOMPARE(error.code, int(LocalAuthBridge::invalidArgument));
        QCOMPARE(error.message, u"Invalid 'context' argument."_qs);
        // Cleared so that the domain checked below can only come from the next call and not from
        // the bridge's earlier refusals.
        error = {};
        QVERIFY(!LocalAuthBridge::copyContextCredential(QVariant::fromValue(context),
                                                        Platform::LocalAuthenticationContext::typedCredential, &error));
        QCOMPARE(error.domain, u"LocalAuthentication"_qs);  // the context's own error
    }

    void accountLookupsAnswerOffTheCaller()
    {
        TestMachine machine;
        QCOMPARE(machine.dovractl({u"account"_qs, u"add"_qs, u"morgan.lee@example.org"_qs, u"--primary"_qs}), 0);
        QCOMPARE(machine.dovractl({u"account"_qs, u"add"_qs, u"other@example.org"_qs}), 0);
        const std::optional<Platform::Account> account = AccountsUtilities::nimbraAccount();
        QVERIFY(account && account->isPrimaryAccount());
        // Removing the primary account does not promote the other one: the lookup then finds
        // nothing, although an account remains.
        QCOMPARE(machine.dovractl({u"account"_qs, u"remove"_qs, u"morgan.lee@example.org"_qs}), 0);
        QVERIFY(!AccountsUtilities::nimbraAccount());  // none marked primary
    }
};

QTEST_MAIN(TestSimulatedDiskEncryption)
#include "tst_SimulatedDiskEncryption.moc"
