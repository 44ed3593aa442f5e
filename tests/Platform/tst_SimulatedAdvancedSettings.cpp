// The simulated defaults' scopes and the services behind the Advanced sheet, directly and through
// dovractl: the ordinary lookup, machine-wide writes, the authorization database, users' sign-in
// flags and the key bag's grace period.

#include "TestMachine.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/AuthorizationServices.h"
#include "Platform/Defaults.h"
#include "Platform/KeyBag.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/DemoMachineAdvanced.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAuthorizationDatabase.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedKeyBag.h"
#include "Platform/Simulated/SimulatedUserAuthentication.h"

#include <QFile>
#include <QTest>

using Platform::Defaults;

namespace {

// Also decides the name of the stored file: ordinaryLookup() looks for this domain plus \".plist\"
// in the machine's defaults folder.
const QString kDomain = u"com.example.settings"_qs;

} // namespace

// Every test makes its own TestMachine before it touches a Platform:: accessor, so no preference,
// right or armed failure carries over from one test to another.
class TestSimulatedAdvancedSettings : public QObject {
    Q_OBJECT

private slots:
    // The ordinary lookup takes the narrowest scope that holds the key; a forced value wins.
    void ordinaryLookup()
    {
        TestMachine m;
        auto& defaults = m.platform().defaults();
        // Both loops below rely on this order: a scope further down the list must hide those
        // before it.
        const QList<Defaults::Scope> widestFirst = {{Defaults::kAnyUser, Defaults::kAnyHost},
                                                    {Defaults::kAnyUser, Defaults::kCurrentHost},
                                                    {Defaults::kCurrentUser, Defaults::kAnyHost},
                                                    {Defaults::kCurrentUser, Defaults::kCurrentHost}};
        // The index doubles as the stored value, so the result tells which scope answered. After
        // the third write the lookup gives 2, though 0 and 1 are still stored in the wider scopes.
        for (qsizetype i = 0; i < widestFirst.size(); ++i) {
            QVERIFY(defaults.setValue(kDomain, u"Key"_qs, qint64(i), widestFirst.at(i)));
            QCOMPARE(defaults.value(kDomain, u"Key"_qs), QVariant(qint64(i)));
        }
        // An invalid QVariant removes the key. Removing 3 uncovers 2, and so on down; the loop
        // stops before index 0, so the widest scope still holds 0 for the check after the forced
        // value.
        for (qsizetype i = widestFirst.size() - 1; i > 0; --i) {
            QVERIFY(defaults.setValue(kDomain, u"Key"_qs, QVariant(), widestFirst.at(i)));
            QCOMPARE(defaults.value(kDomain, u"Key"_qs), QVariant(qint64(i - 1)));
        }
        // The calls without a scope are the machine's own scope, where domains lived before.
        QVERIFY(defaults.setValue(kDomain, u"Plain"_qs, true));
        QCOMPARE(defaults.value(kDomain, u"Plain"_qs, Defaults::Scope{}), QVariant(true));
        QVERIFY(QFile::exists(m.path() + u"/defaults/com.example.settings.plist"_qs));

        QVERIFY(defaults.force(kDomain, u"Key"_qs, u"forced"_qs));
        QCOMPARE(defaults.value(kDomain, u"Key"_qs), QVariant(u"forced"_qs));
        // A forced value wins only in the lookup without a scope. Naming a scope still gives what
        // is stored there.
        QCOMPARE(defaults.value(kDomain, u"Key"_qs, widestFirst.first()), QVariant(qint64(0)));

        // A scope's user and host must be among the known ones. A user that looks like a path and
        // an unknown host are both refused.
        QVERIFY(!defaults.setValue(kDomain, u"Key"_qs, 1, Defaults::Scope{u"../etc"_qs, Defaults::kAnyHost}));
        QVERIFY(!defaults.setValue(kDomain, u"Key"_qs, 1, Defaults::Scope{Defaults::kAnyUser, u"elsewhere"_qs}));
        QVERIFY(defaults.synchronize(kDomain, Defaults::Scope{}));
    }

    // Every machine-wide write says whether it was taken: a forced key and a failing store refuse.
    void machineWideWrites()
    {
        TestMachine m;
        auto& administration = m.platform().administration();
        QVERIFY(administration.writeMachineWideIntegerPreference(5, u"Int"_qs, kDomain));
        QVERIFY(administration.writeMachineWideStringPreference(u"text"_qs, u"Text"_qs, kDomain));
        QVERIFY(administration.writeMachineWideArrayPreference({1, u"two"_qs}, u"List"_qs, kDomain));
        QVERIFY(administration.writeMachineWideDictionaryPreference({{u"a"_qs, 1}}, u"Dict"_qs, kDomain));
        QVERIFY(administration.writeOutMachineWidePreferences(kDomain));
        // Reads the machine's own scope by name, not through the ordinary lookup, so a value that
        // landed in another scope would not be found. Integers come back as qint64 and are
        // compared as such.
        const auto stored = [&](const QString& key) { return Platform::defaults().value(kDomain, key, Defaults::Scope{}); };
        QCOMPARE(stored(u"Int"_qs), QVariant(qint64(5)));
        QCOMPARE(stored(u"Text"_qs), QVariant(u"text"_qs));
        QCOMPARE(stored(u"List"_qs).toList().size(), 2);
        QCOMPARE(stored(u"Dict"_qs).toMap().value(u"a"_qs).toInt(), 1);

        QVERIFY(m.platform().defaults().force(kDomain, u"Int"_qs, 9));
        QVERIFY(!administration.writeMachineWideIntegerPreference(6, u"Int"_qs, kDomain));
        // Arms a single failure: the next write is refused, and the same write made again is
        // taken.
        administration.failNextMachineWideWrite();
        QVERIFY(!administration.writeMachineWideBooleanPreference(true, u"Flag"_qs, kDomain));
        QVERIFY(administration.writeMachineWideBooleanPreference(true, u"Flag"_qs, kDomain));
    }

    // Takes the rights from absent to unshared, then checks that a change that fails leaves them
    // unshared.
    void settingsLock()
    {
        TestMachine m;
        auto& administration = m.platform().administration();
        const QStringList rights = Simulated::DemoMachine::settingsLockRights();
        QVERIFY(!Platform::authorization().rightDefinition(rights.first()));
        // The result reads the other way round from the preference writes: setRightsShared()
        // returns false when it succeeded and true when it failed. The rights had no definition
        // before, so this call also creates them.
        QVERIFY(!administration.setRightsShared(false, rights));
        for (const QString& right : rights)
            QCOMPARE(Platform::authorization().rightDefinition(right)->value(u"shared"_qs), QVariant(false));
        administration.failNextSettingsLock();
        QVERIFY(administration.setRightsShared(true, rights));
        // The armed failure stopped the change, so the right keeps the unshared state it got
        // above.
        QVERIFY(!m.platform().authorizationDatabase().isShared(rights.first()));
        // A right's name with a line break in it is refused, which here again means true.
        QVERIFY(administration.setRightsShared(true, {u"bad\nright"_qs}));
    }

    void dovractlPreferences()
    {
        TestMachine m;
        QString out, err;
        // In the commands below \"-\" takes the place of a domain and means any application, as
        // the read through kAnyApplication confirms.
        const QString key = u"com.orvane.autologout.AutoLogOutDelay"_qs;
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, u"-"_qs, key, u"1800"_qs, u"--type"_qs, u"int"_qs, u"--user"_qs,
                             u"any"_qs, u"--host"_qs, u"current"_qs}),
                 0);
        QCOMPARE(m.dovractl({u"pref"_qs, u"get"_qs, u"-"_qs, key, u"--user"_qs, u"any"_qs, u"--host"_qs, u"current"_qs}, &out),
                 0);
        QCOMPARE(out.trimmed(), u"1800"_qs);
        QCOMPARE(Platform::defaults().value(Defaults::kAnyApplication, key), QVariant(qint64(1800)));
        // Without --type the value is stored as text, so \"yes\" stays a string. Without --host a
        // setting for the current user goes to the current host, which the scoped read below
        // confirms.
        QCOMPARE(m.dovractl({u"pref"_qs, u"set"_qs, kDomain, u"Key"_qs, u"yes"_qs, u"--user"_qs, u"current"_qs}), 0);
        // No scope is given, so the ordinary lookup finds the value in the narrow scope. Each call
        // replaces the text in out, which held 1800 before.
        QCOMPARE(m.dovractl({u"pref"_qs, u"get"_qs, kDomain, u"Key"_qs}, &out), 0);
        QCOMPARE(out.trimmed(), u"yes"_qs);
        QCOMPARE(Platform::defaults().value(kDomain, u"Key"_qs,
                                            Defaults::Scope{Defaults::kCurrentUser, Defaults::kCurrentHost}),
                 QVariant(u"yes"_qs));

        // Refused with one line: an unknown user or scope, a mistyped value, a missing value.
        const QList<QStringList> refused = {
            {u"pref"_qs, u"set"_qs, kDomain, u"Key"_qs, u"1"_qs, u"--user"_qs, u"nobody"_qs},
            {u"pref"_qs, u"set"_qs, kDomain, u"Key"_qs, u"1"_qs, u"--host"_qs, u"other"_qs},
            {u"pref"_qs, u"set"_qs, kDomain, u"Key"_qs, u"x"_qs, u"--type"_qs, u"int"_qs},
            {u"pref"_qs, u"get"_qs, kDomain, u"Missing"_qs},
            {u"pref"_qs, u"get"_qs, kDomain, u"Key"_qs, u"--type"_qs, u"int"_qs},
        };
        // Key already holds \"yes\" at this point, so asking for it as an int fails because of its
        // kind and not because it is missing.
        for (const QStringList& args : refused) {
            QVERIFY2(m.dovractl(args, &out, &err) != 0, qPrintable(args.join(u' ')));
            QCOMPARE(err.trimmed().count(u'\n'), 0);
        }
    }

    // Needs the demo content: the shared rights, morgan's token sign-in and the automatic log-out
    // delay are there before any command runs.
    void dovractlAdvancedVerbs()
    {
        TestMachine m(Simulated::DemoMachine::Content::Demo);
        QString out, err;
        QCOMPARE(m.dovractl({u"authdb"_qs, u"show"_qs}, &out), 0);
        // Counts the lines that end in a field reading exactly \"shared\", one for each right.
        QCOMPARE(out.count(u"\tshared\n"_qs), 8);
        QCOMPARE(m.dovractl({u"authdb"_qs, u"shared"_qs, u"system.preferences"_qs, u"off"_qs}), 0);
        QVERIFY(!m.platform().authorizationDatabase().isShared(u"system.preferences"_qs));
        QVERIFY(m.dovractl({u"authdb"_qs, u"shared"_qs, u"nodots"_qs, u"off"_qs}, &out, &err) != 0);

        QVERIFY(m.platform().userAuthentication().flags(u"morgan"_qs).tokenAuthentication);
        QCOMPARE(m.dovractl({u"user"_qs, u"set"_qs, u"morgan"_qs, u"token-auth"_qs, u"off"_qs}), 0);
        QCOMPARE(m.dovractl({u"user"_qs, u"set"_qs, u"sam"_qs, u"guest"_qs, u"on"_qs}), 0);
        // Only the last of the three flags, guest, is on: setting one flag for sam must not turn
        // on another, nor touch morgan's, whose own change is checked next.
        QCOMPARE(*Platform::administration().authenticationFlags(u"sam"_qs),
                 (Platform::AdministrationLibrary::UserAuthenticationFlags{false, false, true}));
        QVERIFY(!Platform::administration().authenticationFlags(u"morgan"_qs)->tokenAuthentication);
        QVERIFY(m.dovractl({u"user"_qs, u"set"_qs, u"nobody"_qs, u"guest"_qs, u"on"_qs}, &out, &err) != 0);
        QVERIFY(m.dovractl({u"user"_qs, u"set"_qs, u"sam"_qs, u"admin"_qs, u"on"_qs}, &out, &err) != 0);
        QCOMPARE(m.dovractl({u"user"_qs, u"list"_qs}, &out), 0);  // the group's other verbs still answer

        QVERIFY(!Platform::keyBag().gracePeriod());
        // The largest signed 32-bit number must come back whole. Afterwards \"none\" takes the
        // setting away, so gracePeriod() is empty again instead of holding a 0.
        QCOMPARE(m.dovractl({u"keybag"_qs, u"grace"_qs, u"2147483647"_qs}), 0);
        QCOMPARE(Platform::keyBag().gracePeriod()->value(u"GracePeriod"_qs).toLongLong(), 2147483647);
        QCOMPARE(m.dovractl({u"keybag"_qs, u"grace"_qs, u"none"_qs}), 0);
        QVERIFY(!Platform::keyBag().gracePeriod());
        QVERIFY(m.dovractl({u"keybag"_qs, u"grace"_qs, u"soon"_qs}, &out, &err) != 0);

        // The demo machine stores a delay of 0, which is printed as a value; a key that is not
        // stored would make the command fail.
        QCOMPARE(m.dovractl({u"pref"_qs, u"get"_qs, u"-"_qs, u"com.orvane.autologout.AutoLogOutDelay"_qs}, &out), 0);
        QCOMPARE(out.trimmed(), u"0"_qs);
    }
};

QTEST_MAIN(TestSimulatedAdvancedSettings)
#include "tst_SimulatedAdvancedSettings.moc"
