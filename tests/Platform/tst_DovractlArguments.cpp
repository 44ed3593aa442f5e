// What dovractl takes and prints: numbers in their range, free texts of a bounded length without
// control characters, passwords without NUL, and every printed field escaped so that nothing a
// file holds can forge another field or line.

#include "MachineCopies.h"
#include "TestShards.h"

#include "Platform/PropertyList.h"

#include <QTest>

namespace {

// Runs dovractl with one command line per row and sorts the outcome into taken or refused, then
// checks how stored values are printed. The data rows pair values outside a bound with some just
// inside it, and arguments() compares the machine before and after a refusal. The printing test
// goes round the tool's own checks: it writes tabs, line breaks and a backslash straight into the
// property lists with editPlist, then reads them back through the listing verbs.
const QString kAccount = u"morgan.lee@example.org"_qs;

// Edits a property list of the machine behind the tools' back.
void editPlist(const QString& file, const std::function<void(QVariantMap&)>& edit)
{
    // A root that is no dictionary, or a file that gives no value, arrives here as an empty map;
    // an edit that expects entries must be sure that the file holds them.
    QVariantMap values = Platform::PropertyList::readFile(file).toMap();
    edit(values);
    // QVERIFY returns from this helper only: a failed write marks the test as failed, but the
    // calling test goes on to its next statement.
    QVERIFY(Platform::PropertyList::writeFile(file, values));
}

} // namespace

class TestDovractlArguments : public MachineCopiesTest {
    Q_OBJECT

private slots:
    // Each refused with one line, the machine left as it was; the values just inside the bounds
    // are taken.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("taken");
        // The input is what dovractl gets on standard input; rows that leave it out pass an empty
        // one. The last column tells arguments() which of its two sets of checks applies.
        const auto refused = [](const char* name, const QStringList& args, const QByteArray& input = {}) {
            QTest::newRow(name) << args << input << false;
        };
        const auto taken = [](const char* name, const QStringList& args, const QByteArray& input = {}) {
            QTest::newRow(name) << args << input << true;
        };
        // This is 2^63 - 1, the largest signed 64-bit integer. Parsing into that type accepts it,
        // so a refusal needs a range check, made before the value is scaled or added to a time,
        // where it would overflow.
        const QString huge = u"9223372036854775807"_qs;
        const QString longText(1025, u'x');
        // The two texts lie on either side of the bound: 1,024 characters are the last length
        // taken and 1,025 the first refused, so a comparison that is off by one fails a volume
        // name row.
        const QString longestText(1024, u'x');

        // Numbers out of their range.
        refused("conversion of 2^63 seconds", {u"encryption"_qs, u"convert"_qs, u"decrypt"_qs, u"--seconds"_qs, huge});
        // 100 × 365 × 86,400 = 3,153,600,000 seconds. That is more than a signed 32-bit integer
        // holds (2,147,483,647), so the row also fails if the seconds pass through one.
        taken("conversion of a hundred years", {u"encryption"_qs, u"convert"_qs, u"decrypt"_qs, u"--seconds"_qs, u"3153600000"_qs});
        refused("device updated 2^63 seconds ago",
                {u"account"_qs, u"device"_qs, u"add"_qs, kAccount, u"SN1"_qs, u"Dovra"_qs, u"1.0"_qs, u"--updated-ago"_qs, huge});
        // 10^14 fits in 64 bits even as milliseconds (10^17), so no overflow gives it away; only a
        // bound on the age itself refuses it.
        refused("client stopped 10^14 seconds ago", {u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"/K.app"_qs, u"1"_qs,
                                                     u"--stopped"_qs, u"100000000000000"_qs});
        // Cut to 32 bits, 2^32 + 1 becomes 1, the class that the row above passes as a usual
        // value. The check must therefore come before any narrowing. In the same way 2^33 and 2^40
        // in the rows below would become 0.
        refused("client of class 2^32 + 1", {u"location"_qs, u"client"_qs, u"add"_qs, u"k"_qs, u"/K.app"_qs, u"4294967297"_qs});
        refused("picker used 2^63 seconds ago", {u"photos"_qs, u"picker"_qs, u"add"_qs, u"com.a"_qs, u"--ago"_qs, huge});
        refused("rejected 10^14 seconds ago", {u"assessment"_qs, u"reject"_qs, u"/"_qs, u"--age"_qs, u"100000000000000"_qs});
        // 1e308 is still a finite double, so a test for infinity does not catch it; the next row
        // covers infinity itself.
        refused("report kept 1e308 seconds", {u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"1e308"_qs});
        refused("report kept inf seconds", {u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"inf"_qs});
        taken("report kept half a second", {u"report"_qs, u"intelligence"_qs, u"duration"_qs, u"0.5"_qs});
        refused("2^33 trusted peers", {u"trust"_qs, u"peers"_qs, u"8589934592"_qs});
        refused("grace of 2^33 seconds", {u"keybag"_qs, u"grace"_qs, u"8589934592"_qs});
        taken("grace of 2^31 - 1 seconds", {u"keybag"_qs, u"grace"_qs, u"2147483647"_qs});
        refused("record format 2^32", {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.a"_qs, u"full"_qs,
                                        u"--version"_qs, u"4294967296"_qs});
        refused("recording 10^10 days", {u"location"_qs, u"recorder"_qs, u"set"_qs, u"10000000000"_qs});
        refused("password of at least 2^33 characters", {u"password-policy"_qs, u"min"_qs, u"8589934592"_qs});
        refused("security level 2^40", {u"account"_qs, u"add"_qs, u"x"_qs, u"--level"_qs, u"1099511627776"_qs});
        refused("status word 2^32", {u"credmgr"_qs, u"status"_qs, u"0x100000000"_qs});
        refused("voice status 2^40", {u"analytics"_qs, u"voice-status"_qs, u"1099511627776"_qs});
        refused("a million generated apps", {u"seed"_qs, u"--large"_qs, u"1000000"_qs});
        refused("real preference inf", {u"pref"_qs, u"set"_qs, u"com.orvane.test"_qs, u"K"_qs, u"inf"_qs, u"--type"_qs, u"real"_qs});
        // 2^64 is one more than the largest unsigned 64-bit integer, so it fits neither the signed
        // nor the unsigned type.
        refused("integer preference 2^64", {u"pref"_qs, u"set"_qs, u"com.orvane.test"_qs, u"K"_qs,
                                            u"18446744073709551616"_qs, u"--type"_qs, u"int"_qs});

        // Free texts longer than 1,024 characters.
        refused("volume name", {u"encryption"_qs, u"name"_qs, longText});
        taken("volume name of 1,024 characters", {u"encryption"_qs, u"name"_qs, longestText});
        refused("accessory status", {u"accessories"_qs, u"available"_qs, u"--status"_qs, longText});
        refused("account configuration value", {u"account"_qs, u"config"_qs, kAccount, longText});
        refused("device fact", {u"device"_qs, u"set"_qs, u"Fact"_qs, longText});
        refused("account device system", {u"account"_qs, u"device"_qs, u"add"_qs, kAccount, u"SN1"_qs, longText, u"1.0"_qs});
        refused("escrow error", {u"profile"_qs, u"escrow-redirect"_qs, u"error"_qs, longText});
        refused("file-system type", {u"volume"_qs, u"fstype"_qs, longText});
        refused("file-provider name", {u"fileprovider"_qs, u"add"_qs, u"d1"_qs, longText});
        refused("contact name", {u"contact"_qs, u"add"_qs, u"c1"_qs, longText, u"B"_qs});
        refused("preference text", {u"pref"_qs, u"set"_qs, u"com.orvane.test"_qs, u"K"_qs, longText});

        // Identifiers longer than 4,096 bytes.
        const QString longIdentifier = u"com."_qs + QString(120000, u'x');
        // The identifier has 120,004 bytes, far over the bound but below the 128 KiB that Linux
        // allows for a single argument. A much longer one would keep the process from starting,
        // and dovractl would have nothing to refuse.
        refused("blocked value", {u"block"_qs, u"add"_qs, u"other"_qs, longIdentifier});
        refused("blocked contact", {u"block"_qs, u"add"_qs, u"contact"_qs, longIdentifier});
        refused("unblocked value", {u"block"_qs, u"remove"_qs, u"phone"_qs, longIdentifier});
        refused("picker client", {u"photos"_qs, u"picker"_qs, u"add"_qs, longIdentifier});
        refused("contact identifier", {u"contact"_qs, u"add"_qs, longIdentifier, u"A"_qs, u"B"_qs});
        taken("contact identifier of 4,096 bytes", {u"contact"_qs, u"add"_qs, QString(4096, u'c'), u"A"_qs, u"B"_qs});

        // Control characters in values that are printed as fields.
        refused("configuration value with a tab", {u"account"_qs, u"config"_qs, kAccount, u"1\tforced"_qs});
        refused("device fact with a line break", {u"device"_qs, u"set"_qs, u"Fact"_qs, u"a\nb"_qs});
        refused("device serial with a tab", {u"account"_qs, u"device"_qs, u"add"_qs, kAccount, u"SN\t1"_qs, u"Dovra"_qs, u"1"_qs});
        // The sequence ESC [2J clears a terminal, so printing this value raw would wipe the lines
        // shown before it.
        refused("file-system type with an escape", {u"volume"_qs, u"fstype"_qs, u"zvfs\u001b[2J"_qs});
        refused("volume name with a tab", {u"encryption"_qs, u"name"_qs, u"Dovra\tHD"_qs});
        refused("forced preference with a tab", {u"pref"_qs, u"force"_qs, u"com.orvane.test"_qs, u"K"_qs, u"a\tb"_qs});
        refused("escrow error with a line break", {u"profile"_qs, u"escrow-redirect"_qs, u"error"_qs, u"a\nb"_qs});
        refused("phone number with a tab", {u"contact"_qs, u"add"_qs, u"c1"_qs, u"A"_qs, u"B"_qs, u"--phone"_qs, u"1\t2"_qs});

        // Passwords from standard input.
        refused("password with NUL", {u"user"_qs, u"add"_qs, u"zed"_qs, u"-"_qs}, QByteArray("se\0cret\n", 8));
        // The NUL is the whole password here: code that treats the input as a C string would take
        // it for an empty one.
        refused("changed password with NUL", {u"user"_qs, u"passwd"_qs, u"sam"_qs, u"-"_qs}, QByteArray("\0\n", 2));
        refused("password of 2,000 bytes", {u"user"_qs, u"add"_qs, u"zed"_qs, u"-"_qs}, QByteArray(2000, 'p') + '\n');
        taken("password from standard input", {u"user"_qs, u"add"_qs, u"zed"_qs, u"-"_qs}, "secret\n");
    }

    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, taken);
        const QString machine = m_copies.copyForThisRow();
        const auto before = MachineCopies::machineSnapshot(machine);
        QString out;
        QString err;
        const int exitCode = MachineCopies::dovractl(machine, args, &out, &err, input);
        // A taken row checks the exit code alone. The machine may change then, so the snapshot is
        // compared for refusals only.
        if (taken) {
            QVERIFY2(exitCode == 0, qPrintable(err));
            return;
        }
        QVERIFY2(exitCode == 1, qPrintable(out + err));
        QVERIFY2(err.startsWith(u"dovractl: "_qs) && err.count(u'\n') == 1, qPrintable(err));
        // The refusal quotes no more than an excerpt of what it refused.
        QVERIFY2(err.size() < 300, qPrintable(err.left(300)));
        QCOMPARE(MachineCopies::machineSnapshot(machine), before);
    }

    // What files hold comes out one field for one value, one line for one entry.
    void forgedFieldsStayInTheirField()
    {
        const QString machine = m_copies.copy(u"forged"_qs);
        editPlist(machine + u"/accounts.plist"_qs, [](QVariantMap& state) {
            // Each toList() and toMap() gives a copy, so the changed configuration is put back
            // level by level: into the account, the account into the list, the list into the root.
            // Leaving out one of these steps would write the file unchanged.
            QVariantList accounts = state.value(u"Accounts"_qs).toList();
            QVariantMap primary = accounts.first().toMap();
            QVariantMap configuration = primary.value(u"Configuration"_qs).toMap();
            configuration.insert(u"com.orvane.yendo.config.privacy.nimbra.data"_qs, u"1\tforced"_qs);
            primary.insert(u"Configuration"_qs, configuration);
            accounts[0] = primary;
            state.insert(u"Accounts"_qs, accounts);
        });
        editPlist(machine + u"/photospicker.plist"_qs, [](QVariantMap& state) {
            // Printed raw, this client would add a date and an options field and start a second
            // entry, com.b. Its last character is a backslash, which has to be escaped too, or it
            // could not be told from the start of an escape.
            state.insert(u"Presentations"_qs,
                         QVariantList{QVariantMap{{u"client"_qs, u"com.a\t2001-01-01T00:00:00Z\toptions\ncom.b\\"_qs},
                                                  {u"date"_qs, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)},
                                                  {u"usesOptions"_qs, false}}});
        });

        QString out;
        QCOMPARE(MachineCopies::dovractl(machine, {u"analytics"_qs, u"show"_qs}, &out, nullptr), 0);
        // The tab after the name is a real one, while the stored tab comes out as a backslash and
        // a t. The leading line break in the expected text proves that the field starts its own
        // line.
        QVERIFY2(out.endsWith(u"\ncloud-analytics\t1\\tforced\n"_qs), qPrintable(out));
        QCOMPARE(MachineCopies::dovractl(machine, {u"photos"_qs, u"picker"_qs, u"list"_qs}, &out, nullptr), 0);
        // The raw literal holds backslashes as they are printed, with the client's last one
        // doubled. The ordinary literal after it holds the real tabs and the only real line break;
        // the dash stands for usesOptions being false.
        QCOMPARE(out, uR"(com.a\t2001-01-01T00:00:00Z\toptions\ncom.b\\)"_qs + u"\t2024-05-01T08:00:00Z\t-\n"_qs);
    }
};

SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestDovractlArguments)
#include "tst_DovractlArguments.moc"
