// The simulated app-sources services: the assessment's answers and its last rejection, the
// restriction level the administration library writes, the execution policy, bookmarks, opening
// items, configuration profiles, the diagnostics messages, and dovractl's verbs for them.

#include "LogCapture.h"
#include "TestAppSources.h"
#include "TestMachine.h"

#include "Platform/ActionLog.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/AppLaunchService.h"
#include "Platform/AssessmentService.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/ExecutionPolicyService.h"
#include "Platform/FileBookmarks.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAdministrationLibrary.h"
#include "Platform/Simulated/SimulatedAppLaunchService.h"
#include "Platform/Simulated/SimulatedAssessmentService.h"
#include "Platform/Simulated/SimulatedDiagnosticMessages.h"
#include "Platform/Simulated/SimulatedExecutionPolicyService.h"
#include "Platform/Simulated/SimulatedFileBookmarks.h"

#include <QFile>
#include <QTest>
#include <QUrl>

using Platform::AssessmentService;
using TestAppSources::makeItem;

namespace {

// Replaces whatever the file held. write() returns the number of bytes taken or -1, so a failed
// open, an error and a short write all come back as false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, so a missing file looks like an empty one.
// Callers compare with non-empty bytes or a line count above zero, which a missing file fails.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test function builds its own TestMachine, so no level, rejection or policy carries over to
// the next. The Platform:: functions give the interfaces under test, machine.platform() gives the
// simulated objects behind them with their switches for failures, and machine.dovractl() changes
// or shows the same machine through the tool.
class TestSimulatedAppSources : public QObject {
    Q_OBJECT

private slots:
    // The three answers follow the level that the administration library writes.
    void answersFollowTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("status");
        QTest::addColumn<bool>("developers");  // identified developers and vetted apps alike
        // The rows hold the levels that a write accepts. Level 2 is missing because
        // levelWritesReportTheirOutcome expects it to be refused.
        QTest::newRow("anywhere") << 0 << false << false;
        QTest::newRow("Bazari only") << 1 << true << false;
        QTest::newRow("identified developers") << 3 << true << true;
    }
    void answersFollowTheLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, status);
        QFETCH(bool, developers);
        TestMachine machine;
        // Read before any write. The row for level 3 writes the value already reported here, so
        // the rows for 0 and 1 are the ones that prove a write changes the level.
        QCOMPARE(Platform::administration().appInstallationRestrictionLevel(), 3);  // the default
        Platform::Error error;
        QVERIFY2(Platform::administration().setAppInstallationRestrictionLevel(level, &error), qPrintable(error.message));
        QCOMPARE(Platform::administration().appInstallationRestrictionLevel(), level);
        const AssessmentService& assessment = Platform::assessment();
        // The value is an optional, and std::optional(false) is not the same as an empty one. At
        // level 0 the service must therefore answer false; giving no answer fails the comparison
        // too.
        QCOMPARE(assessment.control(AssessmentService::kStatus).value, std::optional(status));
        QCOMPARE(assessment.control(AssessmentService::kDeveloperID).value, std::optional(developers));
        QCOMPARE(assessment.control(AssessmentService::kVetted).value, std::optional(developers));
        // Another process sees it too.
        QString out;
        // The whole output is compared, so on a machine without a rejection show prints the level
        // line and nothing else, for example "level", a tab and 1.
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out, u"level\t%1\n"_qs.arg(level));

        // The failure is set on the simulated object and seen through the interface reference
        // taken earlier. The first call uses it up and carries an error instead of a value; the
        // second call for the same control succeeds.
        machine.platform().assessment().failNextCall(AssessmentService::kVetted);
        const auto failed = assessment.control(AssessmentService::kVetted);
        QVERIFY(!failed.succeeded());
        QCOMPARE(failed.error->domain, u"Assessment"_qs);
        QVERIFY(assessment.control(AssessmentService::kVetted).succeeded());  // only the next call
    }

    void levelWritesReportTheirOutcome()
    {
        TestMachine machine;
        auto& administration = Platform::administration();
        Platform::Error error;
        // A refused value and a failed write have different codes: levelRefused means that the
        // level may not be chosen, levelNotStored that it could not be saved.
        QVERIFY(!administration.setAppInstallationRestrictionLevel(2, &error));
        QCOMPARE(error.code, int(Platform::AdministrationLibrary::levelRefused));

        // Apps from anywhere only while the execution policy lets them be chosen.
        QCOMPARE(machine.dovractl({u"policy"_qs, u"anywhere"_qs, u"forbid"_qs}), 0);
        // The tool changed the policy after this process had started its services, and the next
        // question here already gets the new answer.
        QVERIFY(!Platform::executionPolicy().canSelectPolicy(Platform::ExecutionPolicyService::kAnywherePolicy));
        QVERIFY(!administration.setAppInstallationRestrictionLevel(0, &error));
        QCOMPARE(error.code, int(Platform::AdministrationLibrary::levelRefused));
        // Level 1 is accepted while level 0 is forbidden, so the ban covers level 0 alone. This
        // also leaves 1 as the stored level that the failed write below must not change.
        QVERIFY(administration.setAppInstallationRestrictionLevel(1, &error));
        QCOMPARE(machine.dovractl({u"policy"_qs, u"anywhere"_qs, u"allow"_qs}), 0);
        QVERIFY(Platform::executionPolicy().canSelectPolicy(Platform::ExecutionPolicyService::kAnywherePolicy));

        // Level 0 is allowed again by now, so the only thing that can stop the next write is the
        // failure set here. The code must be levelNotStored, and the level read afterwards is
        // still 1.
        machine.platform().administration().failNextLevelWrite();
        QVERIFY(!administration.setAppInstallationRestrictionLevel(0, &error));
        QCOMPARE(error.code, int(Platform::AdministrationLibrary::levelNotStored));
        QCOMPARE(administration.appInstallationRestrictionLevel(), 1);

        // A store that cannot be read is never written over.
        const QString path = machine.path() + u"/assessment.plist"_qs;
        // The hex escape ends at the letter n, which is not a hex digit, so the array is the byte
        // 1 followed by the text.
        const QByteArray garbage("\x01not a property list");
        QVERIFY(writeFile(path, garbage));
        // Capturing starts before the first read of the damaged store, so that the message naming
        // the file is among those checked at the end.
        LogCapture log;
        // The last level stored was 1, but a store that cannot be read counts as the default, 3.
        // Reading gives no error to the caller; only the log tells of it.
        QCOMPARE(administration.appInstallationRestrictionLevel(), 3);
        QVERIFY(!administration.setAppInstallationRestrictionLevel(1, &error));
        QCOMPARE(error.code, int(Platform::AdministrationLibrary::levelNotStored));
        QString reason;
        // The tool meets the same damaged store in its own run: it exits with 1 and gives one line
        // that names the file. The bytes are compared after both attempts, so neither the library
        // nor the tool may have replaced them.
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"level"_qs, u"1"_qs}, nullptr, &reason), 1);
        QVERIFY2(reason.contains(u"assessment.plist"_qs) && reason.count(u'\n') == 1, qPrintable(reason));
        QCOMPARE(contents(path), garbage);
        QVERIFY(!log.messages().filter(u"assessment.plist"_qs).isEmpty());
    }

    // dovractl records a rejection (and posts it), shows it on one line, and forgets it.
    void rejections()
    {
        TestMachine machine;
        const QString tool = makeItem(machine, u"Tool.app"_qs);
        const QString host = makeItem(machine, u"Host.app"_qs);
        // The observer's lambda holds a reference to this counter. The context object is declared
        // after it and so is destroyed before it.
        int notifications = 0;
        QObject context;
        Platform::systemCenter().addObserver(AssessmentService::kRejectionChangedNotification, &context,
                                             [&](const QString&, const QVariantMap&) { ++notifications; });

        // Each option sets one part of the record checked below: the prompt type, the direct
        // approval, the host, the malware type, and a timestamp 600 seconds in the past.
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"reject"_qs, tool, u"--script"_qs, u"--direct-approval"_qs,
                                   u"--host"_qs, host, u"--weak-signature"_qs, u"--age"_qs, u"600"_qs}),
                 0);
        // The change was made by the tool, so the notification reaches this process through the
        // event loop. QTRY_COMPARE keeps the loop running until the count is 1 or the time is up.
        QTRY_COMPARE(notifications, 1);
        const QVariantMap record = *Platform::assessment().recallReject().value;
        QCOMPARE(record.value(AssessmentService::kPromptTypeKey).toInt(), AssessmentService::kScriptPromptType);
        QCOMPARE(record.value(AssessmentService::kDirectApprovalKey), QVariant(true));
        QCOMPARE(record.value(AssessmentService::kMalwareTypeKey).toInt(), AssessmentService::kWeakSignatureMalwareType);
        QVERIFY(!record.value(AssessmentService::kPersistentIdentifierKey).toByteArray().isEmpty());
        // The rejection was dated 600 seconds back, and the time the tool and the checks take is
        // added to that. The range from 595 to 660 leaves a minute for a slow run and a few
        // seconds for rounding.
        const qint64 age = record.value(AssessmentService::kTimestampKey).toDateTime().secsTo(Platform::clock().now());
        QVERIFY2(age >= 595 && age <= 660, qPrintable(QString::number(age)));
        Platform::Error error;
        // The record holds a bookmark, not a path, so the item is compared only after resolving
        // it.
        QCOMPARE(Platform::fileBookmarks().resolve(record.value(AssessmentService::kBookmarkDataKey).toByteArray(), &error),
                 std::optional(tool));

        QString out;
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"show"_qs}, &out), 0);
        // The output ends with a line break, which would give an empty last part. Without it two
        // lines remain: the level first, then the rejection.
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QStringList fields = lines.at(1).split(u'\t');
        // The first six fields are fixed by the arguments above. The seventh is the time of the
        // rejection, which differs from run to run, so only its prefix is checked.
        QCOMPARE(fields.mid(0, 6), (QStringList{u"rejected"_qs, tool, u"script"_qs, u"direct-approval=yes"_qs,
                                                u"weak-signature=yes"_qs, u"host="_qs + host}));
        QVERIFY(fields.at(6).startsWith(u"at="_qs));

        // A record another process wrote cannot add lines or fields.
        QVariantMap forged = record;
        // The forged bookmark has real tabs and a real line break in it. Printed as they are, they
        // would end the line early and start a second one beginning with "rejected". The output
        // must show them as a backslash and a letter, which keeps the line breaks at two: one for
        // the level, one for the rejection.
        forged.insert(AssessmentService::kBookmarkDataKey, QByteArray("/tmp/a\tb\nrejected\t/x"));
        QString reason;
        QVERIFY(machine.platform().assessment().storeRejectionRecord(forged, &reason));
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"show"_qs}, &out), 0);
        QCOMPARE(out.count(u'\n'), 2);
        QVERIFY2(!out.contains(u"\trejected\t"_qs) && out.contains(u"/tmp/a\\tb\\nrejected\\t/x"_qs), qPrintable(out));

        // An app rejected now, then forgotten.
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"reject"_qs, host}), 0);
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"show"_qs}, &out), 0);
        // Without options the kind is app, both flags are no, and a missing host is written as a
        // dash, so the number of fields stays the same.
        QVERIFY2(out.contains(u"\tapp\tdirect-approval=no\tweak-signature=no\thost=-\t"_qs), qPrintable(out));
        QCOMPARE(machine.dovractl({u"assessment"_qs, u"clear"_qs}), 0);
        // The three are the two rejections made with the tool and the clearing. The record stored
        // directly above is not among them.
        QTRY_COMPARE(notifications, 3);
        // Nothing rejected is an answer, not a failure: the optional holds an empty map.
        QCOMPARE(Platform::assessment().recallReject().value, std::optional(QVariantMap()));
    }

    void dovractlRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("assessment alone") << QStringList{u"assessment"_qs};
        QTest::newRow("level 2") << QStringList{u"assessment"_qs, u"level"_qs, u"2"_qs};
        QTest::newRow("level text") << QStringList{u"assessment"_qs, u"level"_qs, u"high"_qs};
        QTest::newRow("missing item") << QStringList{u"assessment"_qs, u"reject"_qs, u"/no/such/item"_qs};
        QTest::newRow("item with a line break") << QStringList{u"assessment"_qs, u"reject"_qs, u"/tmp\n/x"_qs};
        // The item here and in the rows below is ".", which exists wherever the test runs, so the
        // host or the option after it is the only thing wrong.
        QTest::newRow("missing host") << QStringList{u"assessment"_qs, u"reject"_qs, u"."_qs, u"--host"_qs, u"/no/such/app"_qs};
        QTest::newRow("age without seconds") << QStringList{u"assessment"_qs, u"reject"_qs, u"."_qs, u"--age"_qs};
        QTest::newRow("age in words") << QStringList{u"assessment"_qs, u"reject"_qs, u"."_qs, u"--age"_qs, u"old"_qs};
        QTest::newRow("unknown option") << QStringList{u"assessment"_qs, u"reject"_qs, u"."_qs, u"--quiet"_qs};
        QTest::newRow("policy maybe") << QStringList{u"policy"_qs, u"anywhere"_qs, u"maybe"_qs};
        // The word allow belongs to "policy anywhere". This row checks that the words of one verb
        // are not taken by the other.
        QTest::newRow("policy override allow") << QStringList{u"policy"_qs, u"override"_qs, u"allow"_qs};
        QTest::newRow("profile of another kind") << QStringList{u"profile"_qs, u"install"_qs, u"wifi"_qs};
    }
    void dovractlRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        TestMachine machine;
        QString error;
        QVERIFY(machine.dovractl(args, nullptr, &error) != 0);
        // The refusal must be a single line even when the argument itself contains a line break,
        // as in the row with /tmp and a break.
        QVERIFY2(error.startsWith(u"dovractl: "_qs) && error.count(u'\n') == 1, qPrintable(error));
        // None of the stores may exist afterwards, so the arguments are checked before anything is
        // written.
        for (const QString& name : {u"assessment.plist"_qs, u"executionpolicy.plist"_qs, u"profiles.plist"_qs})
            QVERIFY(!QFile::exists(machine.path() + u'/' + name));
    }

    void bookmarks_data()
    {
        QTest::addColumn<QByteArray>("bookmark");
        QTest::addColumn<int>("error");  // 0: resolves
        // The item's path is known only once the test function has made its machine, and that
        // happens after this table is built. The placeholder is replaced there; the other rows do
        // not contain it and stay as they are.
        QTest::newRow("existing item") << QByteArray("@ITEM@") << 0;
        // This path is absolute and readable as text, so only the missing item is at fault. The
        // rows below are turned down for their form, whatever is on the disk.
        QTest::newRow("gone") << QByteArray("/no/such/item") << int(Platform::FileBookmarks::notFound);
        QTest::newRow("relative") << QByteArray("Downloads/item") << int(Platform::FileBookmarks::malformed);
        // The bytes ff and fe cannot occur in UTF-8.
        QTest::newRow("not text") << QByteArray("/tmp/\xff\xfe") << int(Platform::FileBookmarks::malformed);
        QTest::newRow("control character") << QByteArray("/tmp/a\nb") << int(Platform::FileBookmarks::malformed);
    }
    void bookmarks()
    {
        QFETCH(QByteArray, bookmark);
        QFETCH(int, error);
        TestMachine machine;
        const QString path = makeItem(machine, u"item"_qs);
        bookmark.replace("@ITEM@", Simulated::SimulatedFileBookmarks::bookmark(path));
        Platform::Error reported;
        const std::optional<QString> resolved = Platform::fileBookmarks().resolve(bookmark, &reported);
        // The error column decides both ways: 0 demands a path, any other number demands no path
        // and exactly that code.
        QCOMPARE(resolved.has_value(), error == 0);
        if (resolved)
            QCOMPARE(*resolved, path);
        else
            QCOMPARE(reported.code, error);
    }

    // Intents, overrides and launches are recorded, never carried out, and refused with reasons.
    void leaveToRun()
    {
        TestMachine machine;
        // The name has a space on purpose. toString() leaves it as a space, while the recorded
        // actions are expected with %20, so the two forms of the address differ.
        const QString url = QUrl::fromLocalFile(makeItem(machine, u"My Tool"_qs)).toString();
        const QString app = QUrl::fromLocalFile(makeItem(machine, u"Host.app"_qs)).toString();
        auto& policy = Platform::executionPolicy();
        auto& launch = Platform::appLaunch();
        Platform::Error error;
        QVERIFY(policy.addUserIntent(url, &error));
        QVERIFY(!policy.addUserIntent(u"file:///no/such/item"_qs, &error));
        QVERIFY(policy.offersTarvikOverrides());
        QVERIFY(policy.addTarvikOverride(QByteArray::fromHex("c0ffee"), &error));
        // Without an application the item goes to the default one. A return value of 0 means that
        // the opening was recorded.
        QCOMPARE(launch.openWithSpecification({std::nullopt, {url}, 0x4010001}), 0);
        QCOMPARE(launch.openWithSpecification({app, {url}, 0x1}), 0);
        QCOMPARE(launch.openWithSpecification({std::nullopt, {u"file:///no/such/item"_qs}, 0x1}),
                 int(Platform::AppLaunchService::itemNotFound));
        QCOMPARE(launch.openWithSpecification({u"file:///no/such/app"_qs, {url}, 0x1}),
                 int(Platform::AppLaunchService::applicationNotFound));
        // Item and flags are good here, so the code returned can only come from the failure set in
        // advance.
        machine.platform().appLaunch().failNextOpen(Platform::AppLaunchService::launchFailed);
        QCOMPARE(launch.openWithSpecification({std::nullopt, {url}, 0x1}), int(Platform::AppLaunchService::launchFailed));
        machine.platform().executionPolicy().failNextCall();
        QVERIFY(!policy.addUserIntent(url, &error));
        QCOMPARE(error.domain, u"ExecutionPolicy"_qs);

        const QString encoded = QUrl(url).toString(QUrl::FullyEncoded);
        // The list is compared as a whole and in order. It holds the one intent, the one override
        // and the two openings that succeeded; the calls refused for missing items or made to fail
        // have left no entry.
        QCOMPARE(Platform::actions().recorded(),
                 (QStringList{u"record the user's intent to open "_qs + encoded, u"add an override for the item c0ffee"_qs,
                              u"open %1 with the default application (flags 0x4010001)"_qs.arg(encoded),
                              u"open %1 with %2 (flags 0x1)"_qs.arg(encoded, app)}));

        // A service without overrides says so.
        QCOMPARE(machine.dovractl({u"policy"_qs, u"override"_qs, u"unavailable"_qs}), 0);
        // The same override was accepted earlier in this function. After the tool's change the
        // reference taken at the start reports none on offer, and adding one fails with a code of
        // its own.
        QVERIFY(!policy.offersTarvikOverrides());
        QVERIFY(!policy.addTarvikOverride(QByteArray::fromHex("c0ffee"), &error));
        QCOMPARE(error.code, int(Platform::ExecutionPolicyService::unsupported));
    }

    void profiles()
    {
        TestMachine machine;
        QList<QVariantMap> posted;
        QObject context;
        // The observer is in place before the first change, so installing and removing are both
        // caught. The first posting belongs to the installation, and its list of profile types is
        // compared.
        Platform::distributedCenter().addObserver(Platform::ConfigurationProfiles::kChangedNotification, &context,
                                                  [&](const QString&, const QVariantMap& userInfo) { posted.append(userInfo); });
        QVERIFY(!Platform::configurationProfiles().areSystemPolicyRuleProfilesInstalled());
        QCOMPARE(machine.dovractl({u"profile"_qs, u"install"_qs, u"rule"_qs}), 0);
        QVERIFY(Platform::configurationProfiles().areSystemPolicyRuleProfilesInstalled());
        QCOMPARE(machine.dovractl({u"profile"_qs, u"remove"_qs, u"rule"_qs}), 0);
        QVERIFY(!Platform::configurationProfiles().areSystemPolicyRuleProfilesInstalled());
        QTRY_COMPARE(posted.size(), 2);
        QCOMPARE(posted.at(0).value(Platform::ConfigurationProfiles::kProfileTypesKey).toStringList(),
                 QStringList{u"com.orvane.systempolicy.rule"_qs});
    }

    void diagnosticMessagesKeepTheirOrder()
    {
        TestMachine machine;
        using Message = Simulated::SimulatedDiagnosticMessages::Message;
        // The key z stands before a so that a container sorting its keys would give them back in
        // the wrong order. The line break in the second value must not split the message in the
        // file.
        const Message first{u"com.orvane.one"_qs, 6, {{u"z"_qs, u"last letter"_qs}, {u"a"_qs, u"two\nlines"_qs}}};
        const Message second{u"com.orvane.two"_qs, 1, {}};
        Platform::diagnosticMessages().log(first.domain, first.level, first.pairs);
        Platform::diagnosticMessages().log(second.domain, second.level, second.pairs);
        QCOMPARE(machine.platform().diagnosticMessages().messages(), (QList<Message>{first, second}));
        // Two messages make two line breaks: one at the end of each, and none from inside the
        // value above.
        QCOMPARE(contents(machine.path() + u"/diagnostics.log"_qs).count('\n'), 2);
        // Neither the group nor other users may read the log. The mask picks out those two bits,
        // and either of them fails the check.
        const QFile::Permissions permissions = QFile::permissions(machine.path() + u"/diagnostics.log"_qs);
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther)));
    }
};

// QTEST_MAIN creates the application object, which the waiting checks need for their event loop.
// The class is declared in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestSimulatedAppSources)
#include "tst_SimulatedAppSources.moc"
