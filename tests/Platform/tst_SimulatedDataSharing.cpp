// The simulated data-sharing services: their state files, the machine-wide writer's checks, the
// voice assistant's worker-thread answers, the account server, the diagnostics session, and the
// dovractl verbs over them.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/AccessibilityAudioDonation.h"
#include "Platform/ActionLog.h"
#include "Platform/AuthorizationServices.h"
#include "Platform/CloudAccounts.h"
#include "Platform/DiagnosticsSessionService.h"
#include "Platform/DiagnosticsSubmission.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/PrivacyDisclosure.h"
#include "Platform/PropertyList.h"
#include "Platform/VoiceAssistantSettings.h"
#include "Platform/Simulated/SimulatedAccessibilityAudioDonation.h"
#include "Platform/Simulated/SimulatedAuthorizationServices.h"
#include "Platform/Simulated/SimulatedCloudAccounts.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiagnosticsSubmission.h"
#include "Platform/Simulated/SimulatedPrivacyDisclosure.h"
#include "Platform/Simulated/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Used both to create the administrator and to authenticate as that user, so the two cannot drift
// apart.
const QByteArray kAdminPassword = "correct horse";

// An unreadable file gives an empty array, which cannot equal the non-empty bytes the tests
// expect.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Apart from the first test, which works on a StateFile in a temporary directory, each test builds
// its own TestMachine. Settings are changed through one route, such as dovractl, a writer or a
// connection, and read through another, so that both must agree on the stored state. Answers that
// come on a worker thread are waited for with a semaphore; notifications are waited for with
// QTRY_COMPARE, which keeps the event loop running.
class TestSimulatedDataSharing : public QObject {
    Q_OBJECT

private slots:
    // A state file is written whole and owner-only; one that cannot be read is reported, left as
    // it is by reads, and never overwritten by an update.
    void stateFilesAreNeverOverwrittenByAFailedRead()
    {
        QTemporaryDir dir;
        const Simulated::StateFile file(dir.filePath(u"state.plist"_qs));
        // A file that does not exist reads as no values and no error. Only a file that exists and
        // cannot be read is a failure.
        QCOMPARE(file.read().values, QVariantMap());
        QVERIFY(!file.read().error);
        // update() hands the stored values to the callback to be changed in place and returns an
        // error or nothing, so the negation means success.
        QVERIFY(!file.update([](QVariantMap& values) {
            values.insert(u"Key"_qs, 1);
            return true;
        }));
        // The User flags are part of the expected value because Qt reports the current user's
        // rights beside the owner's.
        const QFileDevice::Permissions ownerOnly =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        QCOMPARE(QFileInfo(file.path()).permissions(), ownerOnly);

        // Two ways to be unreadable: bytes that are no property list at all, and a proper one
        // whose root is an array instead of a dictionary.
        for (const QByteArray& broken : {QByteArray("not a property list"), QByteArray(Platform::PropertyList::toXml(
                                                                                 QVariantList{1, 2}))}) {
            QFile out(file.path());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(broken);
            // Closed explicitly so that the bytes are on disk before the reads below.
            out.close();
            // Created anew for each round, so that the second round cannot pass on a message
            // logged in the first.
            LogCapture log;
            QVERIFY(file.read().error);
            // The callback changes nothing and agrees, yet the update still fails, since there
            // were no values it could be given.
            QVERIFY(file.update([](QVariantMap&) { return true; }));
            QCOMPARE(contents(file.path()), broken);
            QVERIFY(!log.entries().isEmpty());
        }

        QVERIFY(Simulated::isUsableIdentifier(u"morgan@example.org"_qs));
        // Empty texts and texts with control characters, a newline or a bell here, are refused; an
        // address such as the one above is accepted.
        QVERIFY(!Simulated::isUsableIdentifier(QString()));
        QVERIFY(!Simulated::isUsableIdentifier(u"evil\nname"_qs));
        QVERIFY(!Simulated::isUsableIdentifier(u"bell\u0007"_qs));
    }

    // The machine-wide writer stores for an administrator's authorization only, refuses a key a
    // profile forces, and reports a failed write.
    void writerChecksItsAuthorization()
    {
        TestMachine machine;
        QString error;
        QVERIFY(machine.platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error));
        auto& authorization = machine.platform().authorization();
        // Two authorizations of the same type, of which only the second obtains the right below.
        // The writer has to look at what an authorization holds, not at whether it was passed one.
        std::shared_ptr<Platform::Authorization> none = authorization.createAuthorization();
        std::shared_ptr<Platform::Authorization> admin = authorization.createAuthorization();
        QVERIFY(!authorization.copyRights(*admin, {u"system.preferences"_qs}, "admin", kAdminPassword,
                                          Platform::AuthorizationServices::extendRights));

        auto& writer = Platform::diagnosticsPreferenceWriter();
        auto& diagnostics = Platform::diagnosticsSubmission();
        QCOMPARE(writer.setAutoSubmit(true, *none)->code, int(Platform::DiagnosticsPreferenceWriter::notAuthorized));
        // The refused write must leave the setting off, not merely report the error.
        QVERIFY(!diagnostics.autoSubmitEnabled());
        QVERIFY(!writer.setAutoSubmit(true, *admin));
        QVERIFY(!writer.setAppDeveloperSubmission(true, *admin));
        QVERIFY(diagnostics.autoSubmitEnabled());
        QVERIFY(diagnostics.appDeveloperSubmissionEnabled());

        // Fails one write. The setting was on before, so it must still read as on after the failed
        // attempt to turn it off.
        machine.platform().diagnosticsSubmission().failNextWrite();
        QCOMPARE(writer.setAutoSubmit(false, *admin)->code, int(Platform::DiagnosticsPreferenceWriter::notWritten));
        QVERIFY(diagnostics.autoSubmitEnabled());

        QVERIFY(machine.platform().defaults().force(u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, false));
        // The forced value wins over the stored one: on was stored above, off is read.
        QVERIFY(!diagnostics.autoSubmitEnabled());
        // The authorization is the one that worked before. Being an administrator does not help
        // against a forced key.
        QCOMPARE(writer.setAutoSubmit(true, *admin)->code, int(Platform::DiagnosticsPreferenceWriter::managed));
    }

    // Requests answer on a worker thread; a state file that cannot be read is an error, and a
    // write to it is refused.
    void voiceAssistantAnswersOffTheGuiThread()
    {
        TestMachine machine;
        auto connection = Platform::voiceAssistantSettings().makeConnection();
        // The test thread blocks on this instead of running its event loop, so an answer that
        // depended on that loop could not arrive. Acquiring it also makes the plain variables
        // below safe to read, as the callbacks write them before they release.
        QSemaphore answered;
        QThread* answeredOn = nullptr;
        int status = -1;
        std::optional<Platform::Error> error;
        const auto get = [&] {
            connection->getDataSharingStatus([&](int value, std::optional<Platform::Error> e) {
                answeredOn = QThread::currentThread();
                status = value;
                error = e;
                answered.release();
            });
            // Gives the answer five seconds. A failure here leaves only the lambda, so the test
            // function goes on with its next line.
            QVERIFY(answered.tryAcquire(1, 5000));
        };
        get();
        // The value for a machine where nothing was stored yet.
        QCOMPARE(status, 0);
        QVERIFY(!error);
        QVERIFY(answeredOn != QThread::currentThread());

        connection->setDataSharingStatus(2, false, 7, u"privacy"_qs, [&](std::optional<Platform::Error> e) {
            error = e;
            answered.release();
        });
        QVERIFY(answered.tryAcquire(1, 5000));
        QVERIFY(!error);
        get();
        // Read back through a new request, so the 2 comes from the stored state and not from the
        // reply to the write.
        QCOMPARE(status, 2);

        QFile broken(machine.path() + u"/assistant.plist"_qs);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("garbage");
        broken.close();
        LogCapture log;
        get();
        // A damaged file is reported as an error here, unlike a missing one, which gave 0 without
        // an error.
        QVERIFY(error);
        connection->setDataSharingStatus(1, false, 7, u"privacy"_qs, [&](std::optional<Platform::Error> e) {
            error = e;
            answered.release();
        });
        QVERIFY(answered.tryAcquire(1, 5000));
        QVERIFY(error);
        // The refused write left the damaged file exactly as it was.
        QCOMPARE(contents(broken.fileName()), QByteArray("garbage"));
    }

    // The account store answers the cloud accounts in order; the account server answers by the
    // alternate directory identifier, and offline with the network's no-connection error.
    void accountsAndTheAccountServer()
    {
        TestMachine machine;
        auto& accounts = machine.platform().cloudAccounts();
        Simulated::SimulatedCloudAccounts::NewAccount first;
        first.name = u"first@example.org"_qs;
        Simulated::SimulatedCloudAccounts::NewAccount primary;
        primary.name = u"primary@example.org"_qs;
        primary.alternateDirectoryID = u"ALT-1"_qs;
        primary.primary = true;
        primary.securityLevel = 5;
        QVERIFY(!accounts.addAccount(first));
        QVERIFY(!accounts.addAccount(primary));
        // The negation is missing on purpose: an error is expected, as the name is already taken.
        QVERIFY(accounts.addAccount(primary));  // the same name twice

        const Platform::AccountType cloud{QString::fromLatin1(Platform::kAccountTypeNimbra)};
        const auto listed = Platform::accountStore().accountsWithAccountType(cloud);
        QVERIFY(listed.value && !listed.error);
        QCOMPARE(listed.value->size(), 2);
        // Accounts are listed in the order they were added, so the primary one is second and a
        // reader has to look for it by its flag.
        QVERIFY(!listed.value->at(0).isPrimaryAccount());
        QCOMPARE(listed.value->at(1).alternateDirectoryID(), std::optional<QString>(u"ALT-1"_qs));
        // The first account was added without an alternate identifier, which reads as no value
        // rather than an empty text.
        QVERIFY(!listed.value->at(0).alternateDirectoryID());
        QVERIFY(!Platform::accountStore().accountTypeWithIdentifier(u"com.orvane.account.unknown"_qs).value);

        auto controller = Platform::accountAuthentication().makeController();
        const auto user = controller->userInformation(u"ALT-1"_qs);
        QVERIFY(user.information && !user.error);
        QCOMPARE(user.information->securityLevel, 5);
        // Not set when the account was added, so this is the default: known, and false.
        QCOMPARE(user.information->isUnderage, std::optional<bool>(false));
        QCOMPARE(controller->userInformation(u"ALT-2"_qs).error->error.code,
                 int(Platform::AccountAuthenticationController::noAccount));

        const QString key = u"com.orvane.yendo.config.privacy.nimbra.data"_qs;
        // A key without a stored value is still a successful answer, an empty map. No map at all
        // means that the request failed, as in the offline case below.
        QCOMPARE(controller->configurationValues({key}, u"ALT-1"_qs).values, std::optional<QVariantMap>(QVariantMap()));
        QVERIFY(controller->setConfigurationValue(u"1"_qs, key, u"ALT-1"_qs).succeeded);
        QCOMPARE(controller->configurationValues({key}, u"ALT-1"_qs).values->value(key), QVariant(u"1"_qs));

        QVERIFY(!accounts.setOffline(true));
        const auto offline = controller->configurationValues({key}, u"ALT-1"_qs);
        QVERIFY(!offline.values);
        // Being offline must be recognizable as such, so it is checked by its kind and not only as
        // some error.
        QVERIFY(offline.error && offline.error->isNotConnectedToInternet());
        QVERIFY(!controller->setConfigurationValue(u"0"_qs, key, u"ALT-1"_qs).succeeded);
    }

    // Writes that change the setting announce it in this process; one from another process
    // reaches this process's in-process center too.
    void audioDonationAnnouncesChanges()
    {
        TestMachine machine;
        int announced = 0;
        // Gives the observer an object of this scope to belong to; the callback refers to locals
        // here.
        QObject context;
        Platform::localCenter().addObserver(QString::fromLatin1(Platform::AccessibilityAudioDonation::changedNotification),
                                            &context, [&](const QString&, const QVariantMap&) { ++announced; });
        QVERIFY(Platform::audioDonation().setEnabled(true));
        QTRY_COMPARE(announced, 1);
        QVERIFY(Platform::audioDonation().setEnabled(true));  // unchanged: nothing to announce
        // Time for an unwanted notification to arrive. QTRY_COMPARE would be no use, as it passes
        // at once while the count is still 1.
        QTest::qWait(50);
        QCOMPARE(announced, 1);
        // From here on a write announces itself even when the value stays the same, so the next
        // one, on over on, brings the count to 2.
        machine.platform().audioDonation().setNotifiesUnchangedWrites(true);
        QVERIFY(Platform::audioDonation().setEnabled(true));
        QTRY_COMPARE(announced, 2);

        QCOMPARE(machine.dovractl({u"analytics"_qs, u"assistive-voice"_qs, u"off"_qs}), 0);
        // The change is made by dovractl, not through this process's own setter, and must still be
        // announced here.
        QTRY_COMPARE(announced, 3);
        QVERIFY(!Platform::audioDonation().isEnabled());
    }

    // The diagnostics session: status asked later, on a worker thread; enhanced logging read at
    // once; the two actions recorded, never carried out.
    void diagnosticsSessionRecordsItsActions()
    {
        TestMachine machine;
        // The first number is the session status and the second the enhanced logging status, read
        // back separately below as 4 and 2.
        QCOMPARE(machine.dovractl({u"diagnostics"_qs, u"session"_qs, u"4"_qs, u"2"_qs}), 0);
        QSemaphore answered;
        int status = -1;
        Platform::diagnosticsSession().requestSessionStatus([&](int value, std::optional<Platform::Error>) {
            status = value;
            answered.release();
        });
        QVERIFY(answered.tryAcquire(1, 5000));
        QCOMPARE(status, 4);
        QCOMPARE(Platform::diagnosticsSession().enhancedLoggingStatus(), 2);
        Platform::diagnosticsSession().openApplication(4);
        Platform::diagnosticsSession().restartIntoDiagnosticsMode();
        // The status passed to openApplication() becomes part of the recorded text, and the
        // actions are kept in the order they were asked for.
        QCOMPARE(Platform::actions().recorded(), (QStringList{u"open diagnostics application for session status 4"_qs,
                                                              u"restart into diagnostics mode"_qs}));
        QVERIFY(!Platform::diagnosticsSession().diagnosticsModeIcon(32).isNull());
    }

    // The disclosure link's title exists while the platform has every disclosure of the list.
    void disclosureLinkTitle()
    {
        TestMachine machine;
        const QStringList both{u"com.orvane.onboarding.analyticsdevice"_qs, u"com.orvane.onboarding.analyticsapp"_qs};
        QCOMPARE(Platform::privacyDisclosure().linkButtonTitle(both), std::optional<QString>(u"About Dovra Analytics & Privacy…"_qs));
        QVERIFY(!Platform::privacyDisclosure().linkButtonTitle({u"com.orvane.onboarding.unknown"_qs}));
        machine.platform().privacyDisclosure().withdraw(both.last());
        // One of the two disclosures is still there, but a title needs the whole list, so
        // withdrawing the other takes it away.
        QVERIFY(!Platform::privacyDisclosure().linkButtonTitle(both));
    }

    // A profile tool's word for a Boolean key is stored as a Boolean ("off" is off, never a text
    // read as on); a word that is no Boolean is refused and nothing is stored.
    void preferenceWordsAreStoredAsTheKeysKind_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("shown");  // empty: refused
        // Each verb runs with six accepted words and three refused ones, which makes 18 rows.
        for (const QString& verb : {u"force"_qs, u"set"_qs}) {
            // A forced value is marked in the output of "analytics show". For example "force off"
            // expects auto-submit, off and forced, with tabs between them, while "set off" ends
            // after off.
            const QString forced = verb == u"force" ? u"\tforced"_qs : QString();
            for (const auto& [word, on] : {std::pair{u"off"_qs, false}, {u"on"_qs, true}, {u"no"_qs, false},
                                           {u"yes"_qs, true}, {u"false"_qs, false}, {u"true"_qs, true}})
                QTest::addRow("%s %s", qPrintable(verb), qPrintable(word))
                    << verb << word << (on ? u"auto-submit\ton"_qs : u"auto-submit\toff"_qs) + forced;
            // A number and an empty word are no Booleans either, so "0" is refused and not read as
            // off.
            for (const QString& word : {u"maybe"_qs, u"0"_qs, u""_qs})
                QTest::addRow("%s '%s'", qPrintable(verb), qPrintable(word)) << verb << word << QString();
        }
    }
    void preferenceWordsAreStoredAsTheKeysKind()
    {
        QFETCH(QString, verb);
        QFETCH(QString, word);
        QFETCH(QString, shown);
        TestMachine machine;
        // Starts from the opposite of what the word asks for, so a row cannot pass merely because
        // the setting already had the right value: "off" starts from on, "yes" starts from off.
        QCOMPARE(machine.dovractl({u"analytics"_qs, u"auto-submit"_qs, word == u"off" || word == u"no" || word == u"false" ? u"on"_qs : u"off"_qs}), 0);
        QString out;
        QString err;
        const int code = machine.dovractl({u"pref"_qs, verb, u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs, word}, &out, &err);
        if (shown.isEmpty()) {
            QCOMPARE(code, 1);
            QVERIFY2(err.contains(u"AutoSubmit"_qs) && err.count(u'\n') == 1, qPrintable(err));
            // Nothing may be left behind by a refused "force"; a key forced to a wrong value would
            // override the stored setting.
            QVERIFY(!machine.platform().defaults().isForced(u"com.orvane.SubmitDiagInfo"_qs, u"AutoSubmit"_qs));
            return;
        }
        QCOMPARE(code, 0);
        QCOMPARE(machine.dovractl({u"analytics"_qs, u"show"_qs}, &out), 0);
        // Only the first line belongs to this setting; the rest of the output covers the others.
        QCOMPARE(out.section(u'\n', 0, 0), shown);
        QCOMPARE(Platform::diagnosticsSubmission().autoSubmitEnabled(), shown.startsWith(u"auto-submit\ton"_qs));
    }

    // dovractl sets what the pane reads and reports it; it refuses bad input with one line.
    void dovractlVerbs()
    {
        TestMachine machine;
        // Order matters at the end: "account config" names the account, so the account has to be
        // added first.
        const QList<QStringList> changes{
            {u"analytics"_qs, u"auto-submit"_qs, u"on"_qs},
            {u"analytics"_qs, u"app-developer"_qs, u"on"_qs},
            {u"analytics"_qs, u"voice-status"_qs, u"2"_qs},
            {u"analytics"_qs, u"assistive-voice"_qs, u"on"_qs},
            {u"account"_qs, u"add"_qs, u"morgan@example.org"_qs, u"--alt-id"_qs, u"ALT-9"_qs, u"--primary"_qs, u"--level"_qs, u"4"_qs},
            {u"account"_qs, u"config"_qs, u"morgan@example.org"_qs, u"1"_qs},
        };
        for (const QStringList& change : changes)
            QCOMPARE(machine.dovractl(change), 0);
        QString out;
        QCOMPARE(machine.dovractl({u"analytics"_qs, u"show"_qs}, &out), 0);
        // The last line comes from the account's configuration value, the others from the four
        // analytics commands.
        QCOMPARE(out, u"auto-submit\ton\napp-developer\ton\nvoice-status\t2\nassistive-voice\ton\ncloud-analytics\t1\n"_qs);

        const QList<QStringList> refused{
            {u"analytics"_qs, u"voice-status"_qs, u"two"_qs},
            {u"analytics"_qs, u"auto-submit"_qs, u"maybe"_qs},
            {u"account"_qs, u"config"_qs, u"nobody@example.org"_qs, u"1"_qs},
            {u"account"_qs, u"remove"_qs, u"nobody@example.org"_qs},
            {u"account"_qs, u"add"_qs, u"bad\u0001name"_qs},
            {u"account"_qs, u"add"_qs, u"x@example.org"_qs, u"--level"_qs, u"high"_qs},
            {u"diagnostics"_qs, u"session"_qs, u"four"_qs, u"0"_qs},
        };
        for (const QStringList& args : refused) {
            QString err;
            QVERIFY2(machine.dovractl(args, nullptr, &err) == 1, qPrintable(args.join(u' ')));
            QVERIFY(err.startsWith(u"dovractl: "_qs));
            // The trimmed text has no newline inside, so each refusal is a single line.
            QCOMPARE(err.trimmed().count(u'\n'), 0);
        }
        QCOMPARE(machine.dovractl({u"account"_qs, u"remove"_qs, u"morgan@example.org"_qs}), 0);
        QCOMPARE(machine.dovractl({u"analytics"_qs, u"show"_qs}, &out), 0);
        // With its only account removed, the machine has no cloud value to show, and the line says
        // none instead of keeping the old 1.
        QVERIFY(out.endsWith(u"cloud-analytics\tnone\n"_qs));
    }
};

// The .moc include below supplies the meta-object code for the Q_OBJECT class defined above.
QTEST_MAIN(TestSimulatedDataSharing)
#include "tst_SimulatedDataSharing.moc"
