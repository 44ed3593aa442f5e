/*
 * Exercises the simulated machine's accounts and the services that lean on them: secure tokens,
 * password rules, disk encryption, identity checks, recovery keys and the dovractl commands. Each
 * test builds its own Fixture first, because the Platform:: accessors then answer for that
 * Fixture's machine. Changes go in through the Platform interfaces, through dovractl or by editing
 * the stored users file, and are read back by a different way in where possible, so a test also
 * shows that these ways share one state. Refusals are checked twice over: by their code or
 * message, and often by the stored data staying as it was.
 */
#include "FileBytes.h"
#include "MachineLayout.h"
#include "TestMachine.h"
#include "TestShards.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/AnalyticsEvents.h"
#include "Platform/DirectoryService.h"
#include "Platform/DiskManagement.h"
#include "Platform/FileSystemFacts.h"
#include "Platform/IdentityService.h"
#include "Platform/InternalPolicy.h"
#include "Platform/LoginLibrary.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/RecoveryKeyStore.h"
#include "Platform/Simulated/SimulatedActionLog.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedDiskEncryptionService.h"

#include <QTest>

using namespace std::chrono_literals;
using Admin = Platform::AdministrationLibrary;
using Volume = Platform::DiskManagementVolume;

namespace {

// ada: an administrator holding the first secure token; bob: an administrator without one;
// stan: a standard user; nopw: a standard user without a password.
struct Fixture {
    // Constructed before the constructor's body runs, which is why the body can already add users
    // to it. References taken from Platform:: accessors in a test belong to this machine's
    // services, so the Fixture has to stay in scope while they are used.
    TestMachine machine;
    // The order of the adds matters: dovractlListsAndRefuses expects ada on the first line of the
    // user list and the passwordless nopw on the fourth.
    Fixture()
    {
        auto& directory = machine.platform().directory();
        QString error;
        directory.addUser(u"ada"_qs, u"Ada Lee"_qs, "ada pw", true, &error);
        directory.addUser(u"bob"_qs, u"Bob Ray"_qs, "bob pw", true, &error);
        directory.addUser(u"stan"_qs, u"Stan Ito"_qs, "stan pw", false, &error);
        directory.addUserWithoutPassword(u"nopw"_qs, u"No Password"_qs, false, &error);
        // Sets the flag straight in the directory, without the password that addSecureToken asks
        // for, so every test starts with exactly one token holder.
        directory.setFlag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag, true, &error);
    }
    // Fetches the list anew on each call, so a test sees a change made just before. An unknown
    // name gives an empty LocalUser instead of a failure, so a misspelt name is not reported here.
    Admin::LocalUser user(const QString& name)
    {
        for (const auto& user : Platform::administration().localUsers()) {
            if (user.record.name == name)
                return user;
        }
        return {};
    }
    // The disk and identity services take a user by UUID, while the fixture and dovractl use
    // names; this bridges the two.
    QString uuid(const QString& name) { return user(name).record.uuid; }
};

// Folds an optional error into one number that QCOMPARE can print when it differs. No error
// becomes 0, so 0 in a comparison means the call succeeded.
int code(const std::optional<Platform::Error>& error)
{
    return error ? error->code : 0;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row.
class TestSimulatedAccounts : public QObject {
    Q_OBJECT

private slots:
    // Follows each option of the add command to the fact it sets. Note that --hidden is read back
    // the other way round, as shouldDisplay being false. The fixture's own users serve as the
    // contrast: a token for ada, a password and a visible account for stan.
    void localUsersCarryTheirFacts()
    {
        Fixture f;
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, u"kim"_qs, u"--no-password"_qs, u"--hidden"_qs,
                                     u"--network-cached"_qs, u"--managed"_qs}),
                 0);
        const Admin::LocalUser kim = f.user(u"kim"_qs);
        QVERIFY(kim.hasEmptyPassword && !kim.shouldDisplay && kim.isNetworkCached && kim.hasManagedSettings);
        QVERIFY(!kim.hasSecureToken);
        QVERIFY(f.user(u"ada"_qs).hasSecureToken);
        QVERIFY(!f.user(u"stan"_qs).hasEmptyPassword && f.user(u"stan"_qs).shouldDisplay);
    }

    // A new user's id comes after the highest one given, never past the last id for users (the
    // platform's own ids lie above it): no id is given twice, and an add that would need one past
    // the last is refused, storing nothing.
    void userIdsAreNeverGivenTwice_data()
    {
        QTest::addColumn<qint64>("highest");     // stan's id
        QTest::addColumn<QStringList>("added");  // the users that still get an id, in turn
        // 0xFFFFFEFE is 4294967038, so zed gets 4294967039, the last id for users, and the next
        // add must be refused.
        QTest::newRow("one id left") << qint64(0xFFFFFEFE) << QStringList{u"zed"_qs};
        QTest::newRow("the last id taken") << qint64(0xFFFFFEFF) << QStringList();
        // One more than 0xFFFFFFFE still fits in 32 bits, so the refusal has to come from the
        // limit on users' ids and not from an overflow.
        QTest::newRow("above the last") << qint64(0xFFFFFFFE) << QStringList();
    }
    void userIdsAreNeverGivenTwice()
    {
        QFETCH(qint64, highest);
        QFETCH(QStringList, added);
        Fixture f;
        // Changes the stored id behind the running machine, so the adds below must take the
        // highest id from what is stored.
        QVERIFY(TestMachine::setUserValue(f.machine.path(), u"stan"_qs, u"uid"_qs, highest));
        for (const QString& name : added)
            QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, name, u"--no-password"_qs}), 0);
        const QString file = f.machine.path() + u"/users.plist"_qs;
        // Taken after the adds that succeed, so the comparison further down covers the refused add
        // alone.
        const QByteArray before = FileBytes::read(file);

        QString err;
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"add"_qs, u"zoe"_qs, u"--no-password"_qs}, nullptr, &err), 1);
        QCOMPARE(err, u"dovractl: no user id is left: the ids up to 4294967039 are taken\n"_qs);
        QCOMPARE(FileBytes::read(file), before);
        // A set drops duplicates, so its size equals the number of users only if no two share an
        // id.
        QSet<uint> ids;
        for (const Platform::UserRecord& user : Platform::directory().users())
            ids.insert(user.userID);
        QCOMPARE(ids.size(), Platform::directory().users().size());
    }

    // The first token is free; later ones need a token holder's authority (5101 without it).
    void secureTokensNeedATokenHolder()
    {
        Fixture f;
        auto& admin = Platform::administration();
        // ada already holds a token, so stan's is no longer free, even though his password is
        // right.
        QCOMPARE(code(admin.addSecureToken(u"stan"_qs, u"stan pw"_qs)), int(Admin::secureTokenAuthorizationRequired));
        QCOMPARE(code(admin.addSecureToken(u"nobody"_qs, u"x"_qs)), int(Admin::noSuchUser));
        // Three separate reasons end in the same code: stan's own password is wrong, the
        // authorizer's is wrong, or the authorizer holds no token. The last uses bob to show that
        // being an administrator is not enough.
        QCOMPARE(code(admin.enableSecureToken(u"stan"_qs, u"wrong"_qs, u"ada"_qs, u"ada pw"_qs)), int(Admin::denied));
        QCOMPARE(code(admin.enableSecureToken(u"stan"_qs, u"stan pw"_qs, u"ada"_qs, u"wrong"_qs)), int(Admin::denied));
        QCOMPARE(code(admin.enableSecureToken(u"stan"_qs, u"stan pw"_qs, u"bob"_qs, u"bob pw"_qs)), int(Admin::denied));
        QVERIFY(!f.user(u"stan"_qs).hasSecureToken);
        // The authorizer may be named by full name.
        QCOMPARE(code(admin.enableSecureToken(u"stan"_qs, u"stan pw"_qs, u"Ada Lee"_qs, u"ada pw"_qs)), 0);
        QVERIFY(f.user(u"stan"_qs).hasSecureToken);

        // With both holders' tokens taken away the machine has none left, so bob's counts as a
        // first token again and needs no authorizer.
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"token"_qs, u"ada"_qs, u"off"_qs}), 0);
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"token"_qs, u"stan"_qs, u"off"_qs}), 0);
        QCOMPARE(code(admin.addSecureToken(u"bob"_qs, u"bob pw"_qs)), 0);
        QVERIFY(f.user(u"bob"_qs).hasSecureToken);
    }

    // A token holder's flag stored as another kind is no "no": the token is not given freely,
    // the change is refused naming the file and the key, and nothing is written.
    void aTokenHolderOfAnotherKindRefusesAFreeToken()
    {
        Fixture f;
        const QString file = f.machine.path() + u"/users.plist"_qs;
        QVERIFY(TestMachine::setUserValue(f.machine.path(), u"ada"_qs, u"secureToken"_qs, u"yes"_qs));
        const QByteArray before = FileBytes::read(file);

        // Kept whole because the message is compared as well as the code. QCOMPARE leaves the test
        // when the code differs, so the message is read only when there is an error.
        const std::optional<Platform::Error> refused = Platform::administration().addSecureToken(u"stan"_qs, u"stan pw"_qs);
        QCOMPARE(code(refused), int(Admin::accountStoreUnavailable));
        QCOMPARE(refused->message, file + u": secureToken of ada is not a Boolean"_qs);
        QCOMPARE(FileBytes::read(file), before);
    }

    // The same request is refused before ada authenticates on the node and taken afterwards. The
    // authority therefore rests with this node object, and the order of the calls is the point of
    // the test.
    void theLocalNodeGivesATokenOnAHoldersAuthority()
    {
        Fixture f;
        Platform::Error error;
        auto node = Platform::directory().openLocalNode(&error);
        QVERIFY(node);
        // Names the user who is to receive the token, with that user's own password. The token
        // holder does not appear here; the holder's authority comes from the node's earlier
        // authenticate call.
        const QVariantMap payload{{u"Enabled"_qs, 1}, {u"Recordname"_qs, u"stan"_qs}, {u"Password"_qs, u"stan pw"_qs}};
        QCOMPARE(code(node->customCall(Platform::DirectoryNode::kSecureTokenSupport, payload)),
                 int(Platform::DirectoryNode::notAuthorized));
        QCOMPARE(code(node->authenticate(u"Ada Lee"_qs, u"wrong"_qs)), int(Platform::DirectoryNode::authenticationFailed));
        QCOMPARE(code(node->authenticate(u"nobody"_qs, u"x"_qs)), int(Platform::DirectoryNode::recordNotFound));
        QCOMPARE(code(node->authenticate(u"Ada Lee"_qs, u"ada pw"_qs)), 0);
        // Asked after a successful authenticate, so the refusal can only be about the unknown
        // function name and not about missing authority.
        QCOMPARE(code(node->customCall(u"Other"_qs, payload)), int(Platform::DirectoryNode::badFunction));
        // A copy, so the correct payload is still there for the last call. It shows that a
        // holder's authority does not stand in for the receiving user's password.
        QVariantMap wrong = payload;
        wrong.insert(u"Password"_qs, u"nope"_qs);
        QCOMPARE(code(node->customCall(Platform::DirectoryNode::kSecureTokenSupport, wrong)),
                 int(Platform::DirectoryNode::notAuthorized));
        QCOMPARE(code(node->customCall(Platform::DirectoryNode::kSecureTokenSupport, payload)), 0);
        QVERIFY(f.user(u"stan"_qs).hasSecureToken);
    }

    // An empty policy list leaves the rules the machine starts with. Rows that expect 0 also have
    // their new password tried out by the test.
    void passwordsFollowThePolicy_data()
    {
        QTest::addColumn<QStringList>("policy");  // dovractl password-policy arguments, in pairs
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("result");
        QTest::newRow("no password yet") << QStringList() << u"nopw"_qs << QString() << u"new one"_qs << 0;
        QTest::newRow("old password wrong") << QStringList() << u"stan"_qs << u"nope"_qs << u"new one"_qs
                                            << int(Admin::oldPasswordWrong);
        QTest::newRow("unknown user") << QStringList() << u"ghost"_qs << QString() << u"x"_qs
                                      << int(Admin::passwordRecordNotFound);
        // The lengths sit on either side of the bound: \"short\" has 5 characters against a
        // minimum of 8, \"longer one\" has 10, and \"longer\" has 6 against a maximum of 4 further
        // down.
        QTest::newRow("too short") << QStringList{u"min"_qs, u"8"_qs} << u"nopw"_qs << QString() << u"short"_qs
                                   << int(Admin::passwordTooShort);
        QTest::newRow("long enough") << QStringList{u"min"_qs, u"8"_qs} << u"nopw"_qs << QString() << u"longer one"_qs
                                     << 0;
        QTest::newRow("too long") << QStringList{u"max"_qs, u"4"_qs} << u"nopw"_qs << QString() << u"longer"_qs
                                  << int(Admin::passwordTooLong);
        QTest::newRow("needs a digit") << QStringList{u"digit"_qs, u"on"_qs} << u"nopw"_qs << QString() << u"letters"_qs
                                       << int(Admin::passwordNeedsDigit);
        QTest::newRow("needs a letter") << QStringList{u"letter"_qs, u"on"_qs} << u"nopw"_qs << QString() << u"1234"_qs
                                        << int(Admin::passwordNeedsLetter);
        // No minimum is set in this row, yet an empty new password is still refused, with the same
        // result as one that is too short.
        QTest::newRow("empty") << QStringList() << u"nopw"_qs << QString() << QString() << int(Admin::passwordTooShort);
    }
    void passwordsFollowThePolicy()
    {
        QFETCH(QStringList, policy);
        QFETCH(QString, user);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(int, result);
        Fixture f;
        // Each pair becomes one dovractl call, so {min, 8} runs \"password-policy min 8\". Testing
        // i + 1 keeps the second index in range, and an empty list runs nothing.
        for (qsizetype i = 0; i + 1 < policy.size(); i += 2)
            QCOMPARE(f.machine.dovractl({u"password-policy"_qs, policy.at(i), policy.at(i + 1)}), 0);
        // This call returns its result as a plain number, not as an optional error, so it is
        // compared without code().
        QCOMPARE(Platform::administration().setUserPassword(user, oldPassword, newPassword), result);
        // A result of 0 alone would not show that anything was stored, so the directory is asked
        // to accept the new password and the empty-password fact must be gone.
        if (result == 0) {
            QVERIFY(Platform::directory().verifyPassword(user, newPassword.toUtf8()));
            QVERIFY(!f.user(user).hasEmptyPassword);
        }
    }

    // The guest setting is turned on through dovractl and off through the library, and read
    // through the library both times, which shows that both work on one stored setting.
    void hintsGuestAndMachineWideRemoval()
    {
        Fixture f;
        auto& admin = Platform::administration();
        QCOMPARE(code(admin.setUserHint(u"stan"_qs, u"the usual"_qs)), 0);
        QCOMPARE(f.machine.platform().directory().account(u"stan"_qs)->facts.hint, u"the usual"_qs);
        QCOMPARE(code(admin.setUserHint(u"ghost"_qs, u"x"_qs)), int(Admin::noSuchUser));
        QCOMPARE(code(admin.commitUser(u"stan"_qs)), 0);

        QVERIFY(!admin.isGuestEnabled());
        QCOMPARE(f.machine.dovractl({u"guest"_qs, u"on"_qs}), 0);
        QVERIFY(admin.isGuestEnabled());
        QCOMPARE(code(admin.setGuestEnabled(false)), 0);
        QVERIFY(!admin.isGuestEnabled());

        const QString domain = u"com.orvane.loginwindow"_qs;
        // The value comes first here, then the key, then the domain. automaticLoginUser() reads
        // this very preference, so writing it names the user and removing it gives no value at
        // all, not an empty name.
        QVERIFY(admin.writeMachineWideStringPreference(u"stan"_qs, u"autoLoginUser"_qs, domain));
        QCOMPARE(admin.automaticLoginUser(), u"stan"_qs);
        QVERIFY(admin.removeMachineWidePreference(u"autoLoginUser"_qs, domain));
        QCOMPARE(admin.automaticLoginUser(), std::nullopt);
    }

    // Encrypting takes a crypto user who holds a token, with their password.
    void encryptingTakesATokenHolder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("result");
        QTest::newRow("token holder") << u"ada"_qs << QByteArray("ada pw") << 0;
        QTest::newRow("wrong password") << u"ada"_qs << QByteArray("bad") << int(Volume::credentialsRefused);
        // bob's password is right, so only the missing token can cause this refusal.
        QTest::newRow("no token") << u"bob"_qs << QByteArray("bob pw") << int(Volume::credentialsRefused);
        // An empty name makes the test pass an empty UUID, since no account could supply one for
        // an unknown user.
        QTest::newRow("unknown user") << QString() << QByteArray("x") << int(Volume::credentialsRefused);
    }
    void encryptingTakesATokenHolder()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(int, result);
        Fixture f;
        auto manager = Platform::diskManagement().makeManager();
        QVERIFY(manager);
        // Starts at a value other than success, so the 0 checked below must have been written by
        // the call.
        int status = -1;
        const auto disk = manager->diskForPath(u"/"_qs, &status);
        QVERIFY(disk);
        QCOMPARE(status, 0);
        QVERIFY(manager->isZVFS(*disk, &status));
        auto volume = manager->makeVolume();
        QCOMPARE(volume->startEncrypting(*disk, user.isEmpty() ? QString() : f.uuid(user), password, {}, {}), result);
        bool encrypted = false;
        QCOMPARE(volume->encryptionState(*disk, &encrypted), 0);
        // The volume counts as encrypted as soon as the conversion has been started, not once it
        // has finished. After a refusal it must still count as unencrypted.
        QCOMPARE(encrypted, result == 0);
        int percent = -1;
        if (result != 0) {
            QCOMPARE(volume->progress(*disk, &percent), int(Volume::noConversionRunning));
            // Still the starting value: with no conversion to report on, the call leaves the
            // percentage untouched.
            QCOMPARE(percent, -1);
            return;
        }
        quint8 type = 0, state = 0;
        // Starts true so that the check for a running conversion cannot pass on an untouched
        // variable.
        bool paused = true;
        QCOMPARE(volume->conversionState(*disk, &type, &state, &paused), 0);
        QCOMPARE(type, quint8(Volume::encrypting));
        QCOMPARE(state, quint8(Volume::converting));
        QVERIFY(!paused);
        QCOMPARE(volume->progress(*disk, &percent), 0);
        QCOMPARE(percent, 0);
        // Moves the simulated time forward instead of waiting. Half of the conversion time takes
        // the progress from 0 to 50 percent.
        f.machine.advance(std::chrono::seconds(Simulated::SimulatedDiskEncryptionService::kDefaultConversionSeconds / 2));
        QCOMPARE(volume->progress(*disk, &percent), 0);
        QCOMPARE(percent, 50);
        // The conversion is only half done here, and a second start is already refused, even with
        // good credentials.
        QCOMPARE(volume->startEncrypting(*disk, f.uuid(u"ada"_qs), "ada pw", {}, {}), int(Volume::alreadyEncrypted));
        // Adds a full conversion time to the half already gone, so the end is well past. A
        // finished conversion reports that none is running; it does not report 100 percent.
        f.machine.advance(std::chrono::seconds(Simulated::SimulatedDiskEncryptionService::kDefaultConversionSeconds));
        QCOMPARE(volume->progress(*disk, &percent), int(Volume::noConversionRunning));
        // Decrypting takes a crypto user with their password too.
        QCOMPARE(volume->startDecrypting(*disk, {}), int(Volume::credentialsRefused));
        QCOMPARE(volume->startDecrypting(*disk, {{u"CryptoUserUUID"_qs, f.uuid(u"ada"_qs)},
                                                 {u"PlainPassphrase"_qs, QByteArray("wrong")}}),
                 int(Volume::credentialsRefused));
        QCOMPARE(volume->startDecrypting(*disk, {{u"CryptoUserUUID"_qs, f.uuid(u"ada"_qs)},
                                                 {u"PlainPassphrase"_qs, QByteArray("ada pw")}}),
                 0);
        // As with encrypting, the state changes when decrypting is started: no time is advanced
        // between the two calls.
        QCOMPARE(volume->encryptionState(*disk, &encrypted), 0);
        QVERIFY(!encrypted);
    }

    // Covers the answers for a path without a disk, a code without a message and a path that does
    // not exist, then changes the file system's type and expects every reader to follow.
    void disksFileSystemsAndMessages()
    {
        Fixture f;
        auto manager = Platform::diskManagement().makeManager();
        int status = 0;
        QVERIFY(!manager->diskForPath(MachineLayout::otherVolume(u"Other"_qs), &status));
        QCOMPARE(status, int(Volume::noSuchDisk));
        QVERIFY(manager->messageForResult(Volume::credentialsRefused));
        QCOMPARE(manager->messageForResult(-1), std::nullopt);

        auto& facts = Platform::fileSystemFacts();
        QString error;
        QCOMPARE(facts.typeName(u"/Dovra/Data"_qs, &error), u"zvfs"_qs);
        // value_or(0) turns a failed read into 0, so a single comparison catches both a failure
        // and a time that was never set.
        QVERIFY(facts.creationTime(u"/Dovra/Data"_qs, &error).value_or(0) > 0);
        QVERIFY(!facts.typeName(u"/nowhere"_qs, &error));
        QVERIFY(error.startsWith(u"statfs"_qs));
        // One setting feeds two services: after this both the type name and the disk manager's
        // isZVFS() must change their answer.
        QCOMPARE(f.machine.dovractl({u"volume"_qs, u"fstype"_qs, u"other"_qs}), 0);
        QCOMPARE(facts.typeName(u"/Dovra/Data"_qs, &error), u"other"_qs);
        const auto disk = manager->diskForPath(u"/"_qs, &status);
        QVERIFY(!manager->isZVFS(*disk, &status));
    }

    void identityLoginStoreKeysAndEvents()
    {
        Fixture f;
        QVERIFY(Platform::identity().authenticate(f.uuid(u"stan"_qs), "stan pw"));
        QVERIFY(!Platform::identity().authenticate(f.uuid(u"stan"_qs), "nope"));
        // An empty password is right for a user who has none, but an empty UUID is refused with
        // the same empty password: it matches no account.
        QVERIFY(Platform::identity().authenticate(f.uuid(u"nopw"_qs), ""));
        QVERIFY(!Platform::identity().authenticate(QString(), ""));

        Platform::loginLibrary().screenLockPreferencesChanged();
        QCOMPARE(Platform::loginLibrary().changeLoginStorePassword(u"stan"_qs, "", "new"), 0);
        QCOMPARE(Platform::loginLibrary().changeLoginStorePassword(u"ghost"_qs, "", "new"),
                 int(Platform::LoginLibrary::noSuchStore));
        // screenLockPreferencesChanged() gives nothing back, so the recorded actions are how its
        // effect is seen. They are read after both calls.
        const QStringList actions = Platform::actions().recorded();
        QVERIFY(actions.contains(u"login: screen-lock preferences changed"_qs));
        QVERIFY(actions.contains(u"login: password store of stan changed"_qs));

        auto& store = Platform::recoveryKeyStore();
        QString error;
        QVERIFY(store.save(u"1700000000"_qs, u"SERIAL1"_qs, u"Desk"_qs, u"KEY-ONE"_qs, &error));
        // The first two arguments together pick the entry. Saving again under the same pair
        // replaces KEY-ONE, while another serial with the same first value finds nothing.
        QVERIFY(store.save(u"1700000000"_qs, u"SERIAL1"_qs, u"Desk"_qs, u"KEY-TWO"_qs, &error));
        QCOMPARE(store.key(u"1700000000"_qs, u"SERIAL1"_qs), u"KEY-TWO"_qs);
        QCOMPARE(store.key(u"1700000000"_qs, u"OTHER"_qs), std::nullopt);
        QVERIFY(store.remove(u"1700000000"_qs, u"SERIAL1"_qs, &error));
        QCOMPARE(store.key(u"1700000000"_qs, u"SERIAL1"_qs), std::nullopt);

        bool built = false;
        // The event's details come from a callback that sets a local by reference, so the check
        // after send() shows that it ran before send() returned.
        Platform::analyticsEvents().send(u"com.orvane.FDE.security.enable"_qs, [&] {
            built = true;
            return QVariantMap{{u"com.orvane.message.result"_qs, u"success"_qs}};
        });
        QVERIFY(built);
        QString out;
        QCOMPARE(f.machine.dovractl({u"analytics"_qs, u"events"_qs}, &out), 0);
        QCOMPARE(out.trimmed(), u"com.orvane.FDE.security.enable\tcom.orvane.message.result=success"_qs);

        // The answer depends on the device's facts: the identifier is refused until
        // InternalPolicies names it, and the change takes effect on the next question.
        QVERIFY(!Platform::allowsInternalSecurityPolicies(Platform::deviceFacts(), u"com.orvane.zemvar"_qs));
        QCOMPARE(f.machine.dovractl({u"device"_qs, u"set"_qs, u"InternalPolicies"_qs, u"com.orvane.zemvar"_qs}), 0);
        QVERIFY(Platform::allowsInternalSecurityPolicies(Platform::deviceFacts(), u"com.orvane.zemvar"_qs));
    }

    // Checks the shape of the user list first, then that bad commands fail with a short message
    // and change nothing.
    void dovractlListsAndRefuses()
    {
        Fixture f;
        QString out;
        QCOMPARE(f.machine.dovractl({u"user"_qs, u"list"_qs}, &out), 0);
        const QStringList lines = out.trimmed().split(u'\n');
        // The four users of the fixture, in the order they were added; the checks below pick lines
        // by position.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(u"ada\t"_qs));
        QVERIFY(lines.at(0).endsWith(u"\ttoken\tpassword=yes"_qs));
        QVERIFY(lines.at(3).endsWith(u"\tno-token\tpassword=no"_qs));

        QString err;
        const QList<QStringList> refused{
            {u"user"_qs, u"token"_qs, u"ghost"_qs, u"on"_qs},
            {u"user"_qs, u"token"_qs, u"ada"_qs, u"maybe"_qs},
            {u"user"_qs, u"add"_qs, u"zed"_qs, u"pw"_qs, u"--bogus"_qs},
            {u"password-policy"_qs, u"min"_qs, u"-1"_qs},
            {u"password-policy"_qs, u"size"_qs, u"3"_qs},
            {u"guest"_qs, u"sometimes"_qs},
            {u"volume"_qs, u"fstype"_qs, u" "_qs},
        };
        for (const QStringList& args : refused) {
            QVERIFY2(f.machine.dovractl(args, nullptr, &err) != 0, qPrintable(args.join(u' ')));
            // With the ends trimmed, no line break may be left, so a refusal says at most one
            // line.
            QCOMPARE(err.trimmed().count(u'\n'), 0);
        }
        // The add with the unknown option was refused as a whole: it must not have created the
        // user before reaching that option.
        QVERIFY(!f.machine.platform().directory().user(u"zed"_qs));
        // A crossed policy is refused whichever bound comes second.
        QCOMPARE(f.machine.dovractl({u"password-policy"_qs, u"max"_qs, u"4"_qs}), 0);
        // The maximum is already 4, so a minimum of 8 would leave no length that fits. The refusal
        // keeps the old minimum of 0.
        QVERIFY(f.machine.dovractl({u"password-policy"_qs, u"min"_qs, u"8"_qs}, nullptr, &err) != 0);
        QVERIFY(err.contains(u"above the maximum"_qs));
        QCOMPARE(f.machine.platform().directory().passwordPolicy().minLength, 0);
    }
};

SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestSimulatedAccounts)
#include "tst_SimulatedAccounts.moc"
