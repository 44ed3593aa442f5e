// The window server's privacy-indicator settings, the system overrides and the configuration
// profiles of a simulated machine, as the pane reads them and as dovractl changes them; and the
// options the distributed center keeps with a post.

#include "LogCapture.h"
#include "TestMachine.h"

#include "Platform/ConfigurationProfiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/SystemOverrides.h"
#include "Platform/WindowServer.h"
#include "Platform/Simulated/SimulatedConfigurationProfiles.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedSystemOverrides.h"
#include "Platform/Simulated/SimulatedWindowServer.h"

#include <QFile>
#include <QTest>

namespace {

// Gives an empty array for a missing file too, so the tests compare it with bytes they know were
// written.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. The bytes are flushed when file goes out of scope, so a reader called
// after this function sees them all.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The argument goes in as raw XML, so a caller has to escape it: a newline inside a key is written
// as &#10;.
QByteArray plist(const QByteArray& dict)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>\n";
}

} // namespace

// Three services are each backed by a property list of their own under machine.path():
// windowserver.plist, overrides.plist and profiles.plist. The tests change them through dovractl,
// through the simulated classes or by writing the file directly, and read them back through the
// Platform:: accessors. The last test leaves the files aside and looks at the distributed center's
// journal.
class TestSimulatedConsentPaneSettings : public QObject {
    Q_OBJECT

private slots:
    void windowServerFollowsDovractl()
    {
        TestMachine machine;
        auto& windowServer = Platform::windowServer();
        // A new machine has no windowserver.plist, and a missing file reads as 0 and off.
        QCOMPARE(windowServer.privacyIndicatorSuppressionAllowed(), 0);
        QVERIFY(!windowServer.suppressPrivacyIndicatorOnExternalDisplays());

        QCOMPARE(machine.dovractl({u"privacy-indicator"_qs, u"allowed"_qs, u"on"_qs}), 0);
        QCOMPARE(machine.dovractl({u"privacy-indicator"_qs, u"suppress"_qs, u"on"_qs}), 0);
        // Checked against zero only, because what counts is whether suppression is allowed, not
        // which number dovractl stores for it.
        QVERIFY(windowServer.privacyIndicatorSuppressionAllowed() != 0);
        QVERIFY(windowServer.suppressPrivacyIndicatorOnExternalDisplays());

        QVERIFY(windowServer.setSuppressPrivacyIndicatorOnExternalDisplays(false));
        QVERIFY(!windowServer.suppressPrivacyIndicatorOnExternalDisplays());
        // Makes the next write report success without taking effect. A true result from the setter
        // is therefore no proof of the new state; a caller has to read the setting back.
        machine.platform().windowServer().ignoreNextWrite();
        QVERIFY(windowServer.setSuppressPrivacyIndicatorOnExternalDisplays(true));  // taken, not applied
        QVERIFY(!windowServer.suppressPrivacyIndicatorOnExternalDisplays());
        // The ignored write was used up by the call before, so the same request now takes effect.
        QVERIFY(windowServer.setSuppressPrivacyIndicatorOnExternalDisplays(true));
        QVERIFY(windowServer.suppressPrivacyIndicatorOnExternalDisplays());

        // Any non-zero value allows suppression.
        writeFile(machine.path() + u"/windowserver.plist"_qs,
                  plist("<key>PrivacyIndicatorSuppressionAllowed</key><integer>7</integer>"));
        // The number comes through unchanged rather than reduced to 1, and it is read from the
        // file just replaced, not remembered from the reads above.
        QCOMPARE(windowServer.privacyIndicatorSuppressionAllowed(), 7);
    }

    void overridesAndTheirList()
    {
        TestMachine machine;
        const QString key = Platform::SystemOverrides::kLegacyCameraPluginsOverride;
        // An override that was never set reads as off, the same as one set to off; only the list
        // tells them apart.
        QVERIFY(!Platform::systemOverrides().overrideState(key));
        QCOMPARE(machine.dovractl({u"override"_qs, u"set"_qs, key, u"on"_qs}), 0);
        QCOMPARE(machine.dovractl({u"override"_qs, u"set"_qs, u"com.orvane.other"_qs, u"off"_qs}), 0);
        QVERIFY(Platform::systemOverrides().overrideState(key));
        QString out;
        QCOMPARE(machine.dovractl({u"override"_qs, u"list"_qs}, &out), 0);
        // The override set to off is still an entry and is listed as such.
        QCOMPARE(out, key + u"\ton\ncom.orvane.other\toff\n"_qs);
    }

    void profilesTellNoneFromEmpty()
    {
        TestMachine machine;
        auto& profiles = Platform::configurationProfiles();
        // No value means that no profile manages the list.
        QCOMPARE(profiles.managedAccessibilityBundleIdentifiers(), std::nullopt);
        QCOMPARE(machine.dovractl({u"profile"_qs, u"accessibility"_qs, u"set"_qs}), 0);
        // "set" without identifiers stores a profile with an empty list. Code that treats this
        // like the missing profile above would lose the difference between managing nothing and
        // not managing.
        QCOMPARE(profiles.managedAccessibilityBundleIdentifiers(), std::optional<QStringList>(QStringList{}));
        // Replaces the stored list as a whole. The second identifier shows that digits and hyphens
        // are allowed in a part.
        QCOMPARE(machine.dovractl({u"profile"_qs, u"accessibility"_qs, u"set"_qs, u"com.a.one"_qs, u"com.b-2.two"_qs}), 0);
        QCOMPARE(profiles.managedAccessibilityBundleIdentifiers(),
                 std::optional<QStringList>(QStringList{u"com.a.one"_qs, u"com.b-2.two"_qs}));
        QCOMPARE(machine.dovractl({u"profile"_qs, u"accessibility"_qs, u"clear"_qs}), 0);
        QCOMPARE(profiles.managedAccessibilityBundleIdentifiers(), std::nullopt);
    }

    // A bad argument is refused with one line and changes nothing; a refused text is not echoed.
    void dovractlRefusesBadInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("indicator word") << QStringList{u"privacy-indicator"_qs, u"shown"_qs, u"on"_qs};
        QTest::newRow("indicator value") << QStringList{u"privacy-indicator"_qs, u"allowed"_qs, u"yes"_qs};
        QTest::newRow("indicator arity") << QStringList{u"privacy-indicator"_qs, u"allowed"_qs};
        QTest::newRow("override key with a tab") << QStringList{u"override"_qs, u"set"_qs, u"a\tb"_qs, u"on"_qs};
        // Printed unescaped by "override list", this key would add a second line reading "forged",
        // a tab and "on", just like a real entry.
        QTest::newRow("override key with a line") << QStringList{u"override"_qs, u"set"_qs, u"a\nforged\ton"_qs, u"on"_qs};
        QTest::newRow("override empty key") << QStringList{u"override"_qs, u"set"_qs, QString(), u"on"_qs};
        QTest::newRow("override verb") << QStringList{u"override"_qs, u"unset"_qs, u"com.orvane.x"_qs};
        // The first identifier is good and the second is not. The command is refused as a whole,
        // so the good one must not be stored either.
        QTest::newRow("profile id with a line") << QStringList{u"profile"_qs, u"accessibility"_qs, u"set"_qs,
                                                               u"com.good.app"_qs, u"com.bad\nforged"_qs};
        QTest::newRow("profile id with a space") << QStringList{u"profile"_qs, u"accessibility"_qs, u"set"_qs, u"com bad"_qs};
        // Two dots in a row leave a part with nothing in it.
        QTest::newRow("profile id empty part") << QStringList{u"profile"_qs, u"accessibility"_qs, u"set"_qs, u"com..bad"_qs};
        QTest::newRow("profile kind") << QStringList{u"profile"_qs, u"camera"_qs, u"set"_qs};
        QTest::newRow("profile clear arity") << QStringList{u"profile"_qs, u"accessibility"_qs, u"clear"_qs, u"x"_qs};
    }

    // Runs each row on a new machine, where none of the three files exists yet. That is what lets
    // the check at the end take the existence of a file as proof of a write.
    void dovractlRefusesBadInput()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString err;
        QCOMPARE(machine.dovractl(args, nullptr, &err), 1);
        QVERIFY(err.startsWith(u"dovractl: "_qs));
        QCOMPARE(err.count(u'\n'), 1);
        // Matters for the rows whose argument carries this word after a newline; echoing the
        // argument would also break the one-line rule.
        QVERIFY(!err.contains(u"forged"_qs));
        for (const char* file : {"/windowserver.plist", "/overrides.plist", "/profiles.plist"})
            QVERIFY2(!QFile::exists(machine.path() + QLatin1String(file)), file);
    }

    // A file that cannot be read reads as the defaults (logged), is never changed by reading,
    // and refuses every change; a value of the wrong type reads as its default.
    void damagedFilesReadAsDefaultsAndRefuseChanges_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("change");
        QTest::newRow("window server, malformed") << u"windowserver.plist"_qs << QByteArray("<plist><dict><key>")
                                                  << QStringList{u"privacy-indicator"_qs, u"allowed"_qs, u"on"_qs};
        // Well-formed XML and a valid property list, but its root is an array where a dictionary
        // is needed.
        QTest::newRow("overrides, not a dictionary") << u"overrides.plist"_qs
                                                     << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")
                                                     << QStringList{u"override"_qs, u"set"_qs, u"k"_qs, u"on"_qs};
        // The length is given because the data starts with a zero byte; without it the constructor
        // would stop there and make an empty array. Nine is two control bytes and the seven
        // letters of "garbage".
        QTest::newRow("profiles, malformed") << u"profiles.plist"_qs << QByteArray("\x00\x01garbage", 9)
                                             << QStringList{u"profile"_qs, u"accessibility"_qs, u"clear"_qs};
    }

    // Each row damages one file but reads all three services. The other two have no file, which is
    // not an error, so they give their defaults without a word.
    void damagedFilesReadAsDefaultsAndRefuseChanges()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, change);
        TestMachine machine;
        const QString path = machine.path() + u'/' + file;
        writeFile(path, bytes);

        LogCapture log;
        QCOMPARE(Platform::windowServer().privacyIndicatorSuppressionAllowed(), 0);
        QVERIFY(!Platform::systemOverrides().overrideState(u"k"_qs));
        QCOMPARE(Platform::configurationProfiles().managedAccessibilityBundleIdentifiers(), std::nullopt);
        // One message in all, from the service whose file is damaged; missing files are not
        // logged.
        QCOMPARE(log.messages().filter(u"cannot read"_qs).size(), 1);

        QString err;
        QCOMPARE(machine.dovractl(change, nullptr, &err), 1);
        QVERIFY(err.contains(u"cannot read"_qs));
        // Covers both halves of the test: neither the reads nor the refused change touched the
        // bytes. Even "clear", which needs nothing from the old content, is refused.
        QCOMPARE(contents(path), bytes);
    }

    void wrongTypedValuesReadAsDefaults()
    {
        TestMachine machine;
        // A text stands where an integer belongs and an integer where a Boolean belongs. The
        // integer 1 is not taken as true.
        writeFile(machine.path() + u"/windowserver.plist"_qs,
                  plist("<key>PrivacyIndicatorSuppressionAllowed</key><string>yes</string>"
                        "<key>SuppressPrivacyIndicatorOnExternalDisplays</key><integer>1</integer>"));
        // One integer among the identifiers spoils the whole list: it reads as no profile, not as
        // a list with com.ok.app alone.
        writeFile(machine.path() + u"/profiles.plist"_qs,
                  plist("<key>AccessibilityManagedBundleIdentifiers</key><array><string>com.ok.app</string><integer>3</integer></array>"));
        // One good entry, one text in place of a Boolean, and a Boolean whose key contains a
        // newline.
        writeFile(machine.path() + u"/overrides.plist"_qs,
                  plist("<key>com.orvane.on</key><true/><key>com.orvane.text</key><string>on</string>"
                        "<key>forged&#10;line</key><true/>"));
        LogCapture log;
        QCOMPARE(Platform::windowServer().privacyIndicatorSuppressionAllowed(), 0);
        QVERIFY(!Platform::windowServer().suppressPrivacyIndicatorOnExternalDisplays());
        QCOMPARE(Platform::configurationProfiles().managedAccessibilityBundleIdentifiers(), std::nullopt);
        QVERIFY(!Platform::systemOverrides().overrideState(u"com.orvane.text"_qs));
        // Four reads of four wrong-typed values, four messages: two for the window server and one
        // each for the profiles and the overrides.
        QCOMPARE(log.messages().filter(u" is not "_qs).size(), 4);

        // The list is not printed without the entry it could not read as its kind.
        QString out;
        QString err;
        QCOMPARE(machine.dovractl({u"override"_qs, u"list"_qs}, &out, &err), 1);
        // Nothing is printed at all, although com.orvane.on could be read: a partial list would
        // look like a complete one.
        QCOMPARE(out, QString());
        QVERIFY2(err.contains(u"overrides.plist: com.orvane.text is not a Boolean"_qs) && err.count(u'\n') == 1, qPrintable(err));
        // A well-formed file with a bad value still takes changes of its other values; a change
        // that would put a value of another kind in place of the bad one is refused.
        QVERIFY(machine.platform().systemOverrides().setOverride(u"com.orvane.new"_qs, true));
        QVERIFY(Platform::systemOverrides().overrideState(u"com.orvane.new"_qs));
        const QByteArray before = contents(machine.path() + u"/windowserver.plist"_qs);
        // The file holds an integer under this key, and storing a Boolean would replace it with
        // another kind, so the setter refuses and the bytes stay as they were.
        QVERIFY(!machine.platform().windowServer().setSuppressed(true));
        QCOMPARE(contents(machine.path() + u"/windowserver.plist"_qs), before);
    }

    void writtenFilesAreOwnerOnly()
    {
        TestMachine machine;
        QVERIFY(machine.platform().windowServer().setSuppressionAllowed(true));
        QVERIFY(machine.platform().systemOverrides().setOverride(u"com.orvane.x"_qs, true));
        // An empty list is still a profile, so this creates profiles.plist for the permission
        // check below.
        QVERIFY(machine.platform().configurationProfiles().setManagedAccessibilityBundleIdentifiers(QStringList{}));
        for (const char* file : {"/windowserver.plist", "/overrides.plist", "/profiles.plist"}) {
            const QFile::Permissions permissions = QFile::permissions(machine.path() + QLatin1String(file));
            // Only asks that nothing beyond reading and writing by the owner is granted. The User
            // flags are masked too because Qt reports the current user's rights beside the
            // owner's.
            QCOMPARE(permissions & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                     QFile::Permissions());
        }
    }

    void distributedPostsKeepTheirOptions()
    {
        TestMachine machine;
        Platform::distributedCenter().post(u"com.orvane.test.plain"_qs);
        Platform::distributedCenter().post(u"com.orvane.test.everyone"_qs, {},
                                           Platform::NotificationCenter::deliverImmediately |
                                               Platform::NotificationCenter::postToAllSessions);
        const auto journal = machine.platform().distributedCenter().journal();
        QCOMPARE(journal.size(), 2);
        // A post without options is recorded as zero.
        QCOMPARE(journal.at(0).options, 0u);
        QCOMPARE(journal.at(1).name, u"com.orvane.test.everyone"_qs);
        // The two flags combined, both kept with the post. The journal lists posts in the order
        // they were made, so this is the second one.
        QCOMPARE(journal.at(1).options, 3u);
    }
};

// The include below brings in the meta-object code that Q_OBJECT needs for a class defined in a
// source file.
QTEST_MAIN(TestSimulatedConsentPaneSettings)
#include "tst_SimulatedConsentPaneSettings.moc"
