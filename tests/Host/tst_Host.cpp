// The host stand-in, run as a person or a check would run it.

#include "ScriptMessages.h"
#include "TestMachine.h"
#include "TestShards.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using Content = Simulated::DemoMachine::Content;

// Searches depth first, the node itself before its children, and returns the first match. An item
// that is not found gives an empty object, whose fields read as false and as empty text: "not
// visible" thus holds for an absent item as well as for a hidden one, while a comparison with
// QJsonValue(false) fails for an absent one.
QJsonObject findNamed(const QJsonObject& node, const QString& name)
{
    if (node.value(u"name"_qs).toString() == name)
        return node;
    for (const QJsonValue& child : node.value(u"children"_qs).toArray()) {
        const QJsonObject found = findNamed(child.toObject(), name);
        // An empty object can mean "not found" because a match has at least its name.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// A copy of this process's environment without a display and without a chosen Qt platform, so that
// zemvar has to find a way to draw by itself. The environment of the test stays as it was.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_qs);
    env.remove(u"QT_QPA_PLATFORM"_qs);
    return env;
}

// Runs the machine tool to its end, so that its change is made before the next zemvar starts. A
// tool that does not start or finish in time gives -1, which no check for 0 accepts.
int dovractl(const QString& machine, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(DOVRACTL_PATH), QStringList{u"--machine"_qs, machine} + args);
    return process.waitForFinished(60000) ? process.exitCode() : -1;
}

// Runs zemvar on the machine with the arguments; its standard output and error and item tree.
struct Run {
    // Stays -1 when the program does not finish in time or ends by a crash.
    int exitCode = -1;
    QString output;
    QString errors;
    // Empty when no dump was written.
    QJsonObject tree;
};
// The common road of most tests here: start, wait, collect. The helper always asks for a tree and
// for quitting after the load, so a test that needs the window to stay open starts its own
// process.
Run zemvar(const QString& machine, const QString& treeFile, const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(ZEMVAR_PATH),
                  QStringList{u"--machine"_qs, machine, u"--dump-tree"_qs, treeFile, u"--quit-after-load"_qs} + args);
    Run run;
    // A timed-out run returns with -1 and no tree, so the caller's check of the exit code fails
    // first.
    if (!process.waitForFinished(120000))
        return run;
    // After a crash the exit code of the process has no meaning, so it is replaced.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    // A script error of the pane fails the test that ran it.
    const QStringList problems = scriptProblems(run.errors);
    // The QVERIFY macro returns without a value on failure, which a function returning a Run
    // cannot do. This call records the failure under the same file and line, and the function goes
    // on to fill in its result.
    QTest::qVerify(problems.isEmpty(), "scriptProblems(run.errors).isEmpty()", qPrintable(problems.join(u'\n')),
                   __FILE__, __LINE__);
    QFile tree(treeFile);
    // A missing file is no failure here: a run that ends before the capture leaves none, and the
    // tests that need a tree find it empty.
    if (tree.open(QIODevice::ReadOnly))
        run.tree = QJsonDocument::fromJson(tree.readAll()).object();
    return run;
}

// The names of the visible items named "<title>_Navigator" under the node, in tree order.
QStringList shownRows(const QJsonObject& node)
{
    QStringList rows;
    // The item's own visible field decides. Its children are visited either way, and rows are
    // appended before those below them.
    if (node.value(u"name"_qs).toString().endsWith(u"_Navigator"_qs) && node.value(u"visible"_qs).toBool())
        rows.append(node.value(u"name"_qs).toString());
    for (const QJsonValue& child : node.value(u"children"_qs).toArray())
        rows += shownRows(child.toObject());
    return rows;
}

// Every switch of the tree, named: "NAME checked enabled visible", in tree order.
QStringList switches(const QJsonObject& node)
{
    // The three states are written as 1 or 0, so an enabled, visible switch that is on gives
    // "Stillroom_Toggle 1 1 1". Hidden switches are listed too, so that two lists are equal only
    // if the hidden ones agree as well.
    QStringList found;
    const QString name = node.value(u"name"_qs).toString();
    if (name.endsWith(u"_Toggle"_qs))
        found.append(u"%1 %2 %3 %4"_qs.arg(name)
                         .arg(node.value(u"checked"_qs).toBool())
                         .arg(node.value(u"enabled"_qs).toBool())
                         .arg(node.value(u"visible"_qs).toBool()));
    for (const QJsonValue& child : node.value(u"children"_qs).toArray())
        found += switches(child.toObject());
    return found;
}

// The consent database's journal files left in the machine: none once every process that had it
// open has ended.
QStringList journalSideFiles(const QString& machine)
{
    // The pattern needs the hyphen, so the database file itself does not count. Hidden and system
    // entries are asked for, so that no leftover is passed over.
    return QDir(machine).entryList({u"konsa.db-*"_qs}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

// Runs the built programs as separate processes. A test has a machine directory under a temporary
// one, usually seeded with known content, changes it with dovractl, starts zemvar with a reveal
// key and reads the dumped item tree. The directory is the one thing that carries state from one
// process to the next, so each zemvar run shows what was stored before it started. Within a test
// the changes add up, and later steps rely on earlier ones.
class TestHost : public QObject {
    Q_OBJECT

private slots:
    // The machine directory does not exist beforehand: this run also covers the seeding that
    // zemvar does itself. It starts its own process because it asks for both captures and checks
    // the files directly.
    void screenshotAndTreeWithoutDisplay()
    {
        QTemporaryDir dir;
        QProcess zemvar;
        zemvar.setProcessEnvironment(headless());
        zemvar.start(QStringLiteral(ZEMVAR_PATH),
                     {u"--machine"_qs, dir.filePath(u"m"_qs), u"--screenshot"_qs, dir.filePath(u"s.png"_qs),
                      u"--dump-tree"_qs, dir.filePath(u"t.json"_qs), u"--quit-after-load"_qs});
        QVERIFY(zemvar.waitForFinished(120000));
        QCOMPARE(zemvar.exitCode(), 0);
        // The pane's script errors do not change the exit code, so they are looked for in the
        // error output.
        const QStringList problems = scriptProblems(QString::fromUtf8(zemvar.readAllStandardError()));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        const QImage shot(dir.filePath(u"s.png"_qs));
        // The image is null both when the file is missing and when it cannot be read as a picture.
        QVERIFY(!shot.isNull());
        QFile tree(dir.filePath(u"t.json"_qs));
        QVERIFY(tree.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(tree.readAll()).object();
        const QJsonObject main = findNamed(root, u"MainView"_qs);
        QVERIFY(!main.isEmpty());
        // The keys must be there even where the value is false or empty, since a missing key would
        // read just the same in the other tests.
        for (const QString& key : {u"role"_qs, u"text"_qs, u"checked"_qs, u"enabled"_qs, u"visible"_qs, u"children"_qs})
            QVERIFY2(main.contains(key), qPrintable(key));
        // The demo machine was seeded on first use.
        QVERIFY(QFile::exists(dir.filePath(u"m/machine.plist"_qs)));
        // With the process ended, nothing may be left beside the database.
        QCOMPARE(journalSideFiles(dir.filePath(u"m"_qs)), QStringList());
    }

    // An app whose access is "none" still has a record, so it gets a row with its switch off; it
    // is not left out of the list.
    void revealOpensThePrivacyServicePage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Empty));
        QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example.Snapper"_qs, u"Snapper"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example.Meetly"_qs, u"Meetly"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.example.Snapper"_qs, u"full"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceCamera"_qs, u"com.example.Meetly"_qs, u"none"_qs}), 0);

        // The tool runs above have ended, so this start reads both records.
        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Camera"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Camera"_qs);
        QVERIFY(!findNamed(run.tree, u"BackButton"_qs).isEmpty());
        // One switch per app, as the consent database has it.
        QCOMPARE(findNamed(run.tree, u"Snapper_Toggle"_qs).value(u"checked"_qs), QJsonValue(true));
        // Compared as a JSON value, not through toBool(): a switch missing from the tree is
        // undefined and not equal to false, so this fails if the row is absent.
        QCOMPARE(findNamed(run.tree, u"Meetly_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
    }

    // What a sheet or a prompt over the pane shows is in the tree and the screenshot: the password
    // prompt of the encryption road (a Widgets dialog), its fields and buttons, the password never;
    // the System Services sheet once its rows are read, usable, with their recent-use marks.
    void sheetsAndPromptsAreCaptured()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        // The demo machine starts encrypted, and the enrollment reveal would then only say that
        // Ostrem is on already. Turning it off first brings the password prompt.
        QCOMPARE(dovractl(machine, {u"encryption"_qs, u"off"_qs}), 0);

        const QString shot = dir.filePath(u"s.png"_qs);
        Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"enableFDEFlow"_qs, u"--screenshot"_qs, shot});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject prompt = findNamed(run.tree, u"passwordPrompt"_qs);
        QCOMPARE(prompt.value(u"role"_qs).toString(), u"Dialog"_qs);
        QVERIFY(prompt.value(u"text"_qs).toString().contains(u"enable Ostrem"_qs));
        // The controls are looked up below the prompt, not in the whole tree, so they have to
        // belong to the dialog.
        for (const QString& control : {u"userNameField"_qs, u"passwordField"_qs, u"okButton"_qs, u"cancelButton"_qs}) {
            const QJsonObject node = findNamed(prompt, control);
            QVERIFY2(node.value(u"enabled"_qs).toBool() && node.value(u"visible"_qs).toBool(), qPrintable(control));
        }
        // The loop above has shown that the field exists, so the empty text here is that of the
        // field and not of a missing item.
        QCOMPARE(findNamed(prompt, u"passwordField"_qs).value(u"text"_qs).toString(), QString());
        QCOMPARE(findNamed(prompt, u"okButton"_qs).value(u"text"_qs).toString(), u"OK"_qs);
        // The prompt is drawn over the empty middle of the page.
        const QImage image(shot);
        // Counts dark pixels, with a grey value below 96 of 255, in a field 300 wide and 120 high
        // around the centre. More than 100 of these 36,000 pixels must be dark; an empty page
        // would have hardly any there, while the text of the prompt gives plenty.
        int ink = 0;
        for (int y = image.height() / 2 - 60; y < image.height() / 2 + 60; ++y)
            for (int x = image.width() / 2 - 150; x < image.width() / 2 + 150; ++x)
                ink += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));

        // A second start on the same machine, with a tree file of its own so that the first dump
        // cannot be taken for this one.
        run = zemvar(machine, dir.filePath(u"t2.json"_qs), {u"--reveal"_qs, u"Privacy_SystemServices"_qs});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject sheet = findNamed(run.tree, u"SystemServicesSheet"_qs);
        QVERIFY(!sheet.isEmpty());
        for (const QString& row : {u"Setting time zone"_qs, u"Locari Dovra"_qs, u"Domvik"_qs, u"Networking and wireless"_qs}) {
            // The rows are searched below the sheet, since the page behind it has switches in the
            // same tree. A row that has not been read yet would be missing, and its enabled field
            // would read as false.
            const QJsonObject toggle = findNamed(sheet, row + u"_Toggle"_qs);
            QVERIFY2(toggle.value(u"enabled"_qs).toBool(), qPrintable(row));
        }
        QCOMPARE(findNamed(sheet, u"Domvik_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
        QVERIFY(findNamed(sheet, u"System_Services_LocMenu_Toggle"_qs).value(u"enabled"_qs).toBool());
        // Receiving now, and a use ten minutes ago: marked; a month ago: not.
        QVERIFY(!findNamed(sheet, u"Setting time zone_Recent"_qs).isEmpty());
        // The mark is an item of its own that is present or absent, so its presence is tested and
        // not its visible field.
        QVERIFY(!findNamed(sheet, u"Networking and wireless_Recent"_qs).isEmpty());
        QVERIFY(findNamed(sheet, u"Locari Dovra_Recent"_qs).isEmpty());
    }

    // Files and folders: a closed group per app, whether it holds folder grants, a grant towards
    // a file-provider domain, or bookmarks only.
    void revealOpensTheFilesAndFoldersPage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Empty));
        // The bundle identifier is built from the name: Snapper becomes com.example.Snapper.
        for (const QString& name : {u"Snapper"_qs, u"Meetly"_qs, u"Scribe"_qs})
            QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example."_qs + name, name}), 0);
        QCOMPARE(dovractl(machine, {u"fileprovider"_qs, u"add"_qs, u"com.example.drive"_qs, u"Example Drive"_qs}), 0);
        // Each app gets a single kind of access: Snapper a folder grant, Meetly one towards the
        // domain added above, and Scribe a bookmark without any consent record. A group for each
        // of them therefore shows that all three sources are read.
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceSystemPolicyDesktopFolder"_qs,
                                    u"com.example.Snapper"_qs, u"full"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, u"kKonsaServiceFileProviderDomain"_qs, u"com.example.Meetly"_qs,
                                    u"full"_qs, u"--fileprovider"_qs, u"com.example.drive"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"bookmark"_qs, u"add"_qs, u"com.example.Scribe"_qs, u"/Homes/sam/a.txt"_qs}), 0);

        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_DesktopFolder"_qs});
        QCOMPARE(run.exitCode, 0);
        // The key names one folder, but it opens the page that all these kinds share.
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Files & Folders"_qs);
        for (const QString& name : {u"Snapper"_qs, u"Meetly"_qs, u"Scribe"_qs})
            QVERIFY2(!findNamed(run.tree, name + u"_Disclosure"_qs).isEmpty(), qPrintable(name));
        // A closed group has no items for its grants in the tree at all; they are not merely
        // hidden.
        QVERIFY(findNamed(run.tree, u"DESKTOP_FOLDER_Toggle"_qs).isEmpty());  // the groups are closed
        QVERIFY(!findNamed(run.tree, u"removeButton"_qs).isEmpty());
    }

    // The fixed consent pages as the machine sets them: the camera's plug-in warning by the
    // override, the "Privacy Indicators" switch by the window server, and the recording page with
    // both sections whichever key reveals it.
    void revealOpensTheFixedConsentPages_data()
    {
        // The first four columns are the input, the last two what the page must show. The switch
        // is the reverse of the suppression: suppressed gives off. The warning follows the
        // override and belongs to the camera page alone.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("overrideOn");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("warningShown");
        QTest::addColumn<QJsonValue>("indicatorChecked");  // null: no section
        QTest::newRow("camera, override on, indicators shown")
            << u"Privacy_Camera"_qs << true << true << false << true << QJsonValue(true);
        QTest::newRow("camera, override off, indicators suppressed")
            << u"Privacy_Camera"_qs << false << true << true << false << QJsonValue(false);
        // Not suppressed, yet there is no section: the permission to suppress decides whether the
        // switch is offered, the suppression only how it stands.
        QTest::newRow("camera, suppression not allowed")
            << u"Privacy_Camera"_qs << true << false << false << true << QJsonValue();
        // The override is on here as well, so the missing warning is due to the page and not to
        // the setting.
        QTest::newRow("microphone, override on") << u"Privacy_Microphone"_qs << true << true << false << false << QJsonValue(true);
        // The recording page has neither the warning nor the indicator switch, though both
        // settings would allow them.
        QTest::newRow("screen recording") << u"Privacy_ScreenCapture"_qs << true << true << false << false << QJsonValue();
    }

    void revealOpensTheFixedConsentPages()
    {
        QFETCH(QString, key);
        QFETCH(bool, overrideOn);
        QFETCH(bool, allowed);
        QFETCH(bool, suppressed);
        QFETCH(bool, warningShown);
        QFETCH(QJsonValue, indicatorChecked);
        auto onOff = [](bool on) { return on ? u"on"_qs : u"off"_qs; };
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Empty));
        QCOMPARE(dovractl(machine, {u"app"_qs, u"install"_qs, u"com.example.Meetly"_qs, u"Meetly"_qs}), 0);
        // Both services get a record in every row, whichever page is opened.
        for (const QString& service : {u"kKonsaServiceCamera"_qs, u"kKonsaServiceMicrophone"_qs})
            QCOMPARE(dovractl(machine, {u"konsa"_qs, u"set"_qs, service, u"com.example.Meetly"_qs, u"full"_qs}), 0);
        // The three settings are written in every row, also where they match a default, so that no
        // row depends on what a new machine holds.
        QCOMPARE(dovractl(machine, {u"override"_qs, u"set"_qs, u"com.orvane.camera.LegacyPluginsAllowed"_qs, onOff(overrideOn)}), 0);
        QCOMPARE(dovractl(machine, {u"privacy-indicator"_qs, u"allowed"_qs, onOff(allowed)}), 0);
        QCOMPARE(dovractl(machine, {u"privacy-indicator"_qs, u"suppress"_qs, onOff(suppressed)}), 0);

        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, key});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(!findNamed(run.tree, u"cameraPluginWarning"_qs).isEmpty(), warningShown);
        const QJsonObject indicator = findNamed(run.tree, u"Privacy Indicators_Toggle"_qs);
        // A missing section is turned into the null value the table uses. Reading the field of an
        // empty object would give undefined, which does not equal null.
        QCOMPARE(indicator.isEmpty() ? QJsonValue() : indicator.value(u"checked"_qs), indicatorChecked);
        // The comparison goes both ways: the two sections must be there on the recording page and
        // must both be absent on the camera and microphone pages.
        const bool recording = key == u"Privacy_ScreenCapture"_qs || key == u"Privacy_AudioCapture"_qs;
        QCOMPARE(!findNamed(run.tree, u"SCREEN_CAPTURE_Section"_qs).isEmpty(), recording);
        QCOMPARE(!findNamed(run.tree, u"AUDIO_CAPTURE_Section"_qs).isEmpty(), recording);
    }

    // The analytics page shows the five settings as the machine holds them; the cloud one only
    // for an account that may share.
    void revealOpensTheAnalyticsPage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Empty));
        // Run in this order, since the account has to exist before it can be configured. Each
        // command must succeed by itself, so a failure shows at the setting it concerns.
        for (const QStringList& change : QList<QStringList>{
                 {u"analytics"_qs, u"auto-submit"_qs, u"on"_qs},
                 {u"analytics"_qs, u"voice-status"_qs, u"1"_qs},
                 {u"analytics"_qs, u"assistive-voice"_qs, u"on"_qs},
                 {u"account"_qs, u"add"_qs, u"morgan@example.org"_qs, u"--alt-id"_qs, u"ALT-1"_qs, u"--primary"_qs},
                 {u"account"_qs, u"config"_qs, u"morgan@example.org"_qs, u"1"_qs}})
            QCOMPARE(dovractl(machine, change), 0);

        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Analytics"_qs});
        QCOMPARE(run.exitCode, 0);
        // The switch has to be usable as well, not just show its state.
        QVERIFY(findNamed(run.tree, u"Improve_Velna_Dictation_Toggle"_qs).value(u"enabled"_qs).toBool());
        // Returns the raw JSON value, so a switch that is missing matches neither true nor false.
        const auto switchState = [&](const QString& name) { return findNamed(run.tree, name).value(u"checked"_qs); };
        QCOMPARE(switchState(u"Share_Analytics_Toggle"_qs), QJsonValue(true));
        QCOMPARE(switchState(u"Improve_Velna_Dictation_Toggle"_qs), QJsonValue(true));
        QCOMPARE(switchState(u"Improve_Assistive_Voices_Features_Toggle"_qs), QJsonValue(true));
        // None of the commands above turns this one on, so it shows that the switches are read one
        // by one and do not follow a common state.
        QCOMPARE(switchState(u"Hexlume_Optin_Toggle"_qs), QJsonValue(false));
        QCOMPARE(switchState(u"Nimbra_Analytics_Toggle"_qs), QJsonValue(true));
        QVERIFY(findNamed(run.tree, u"Nimbra_Analytics_Toggle"_qs).value(u"visible"_qs).toBool());

        // The second account is added without --primary and without a configuration, and then the
        // first is removed. The machine still has an account afterwards, so the cloud switch goes
        // away because of what that account may do, not because there is none.
        QCOMPARE(dovractl(machine, {u"account"_qs, u"add"_qs, u"young@example.org"_qs, u"--alt-id"_qs, u"ALT-2"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"account"_qs, u"remove"_qs, u"morgan@example.org"_qs}), 0);
        const Run without = zemvar(machine, dir.filePath(u"w.json"_qs), {u"--reveal"_qs, u"Privacy_Analytics"_qs});
        QCOMPARE(without.exitCode, 0);
        const QJsonObject cloud = findNamed(without.tree, u"Nimbra_Analytics_Toggle"_qs);
        // The page may leave the switch out or merely hide it; both count as not shown.
        QVERIFY(cloud.isEmpty() || !cloud.value(u"visible"_qs).toBool());
        // Another switch of the same page must be visible, so the missing one cannot be explained
        // by a page that did not open.
        QVERIFY(findNamed(without.tree, u"Share_Analytics_Toggle"_qs).value(u"visible"_qs).toBool());
    }

    // The capture waits for the page's list, however long the records take: the first rows of
    // a large machine's camera page are in the tree with their switches.
    void largeMachineCapturedOnceItsListIsBuilt()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        // The 800 generated apps are numbered from 00000 to 00799.
        QVERIFY(TestMachine::seed(machine, Content::Large, 800));
        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Camera"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Camera"_qs);
        // Every fifth app of the generated machine has no camera access, beginning with the first.
        QCOMPARE(findNamed(run.tree, u"App 00000_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
        // An app has no access when its number divides by five: 0 is off, 1 is on and 5 is off
        // again. Checking both sides of the step shows that each row has its own record and that
        // the rows are not shifted.
        QCOMPARE(findNamed(run.tree, u"App 00001_Toggle"_qs).value(u"checked"_qs), QJsonValue(true));
        QCOMPARE(findNamed(run.tree, u"App 00005_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
        // The list is virtualised: its visible rows, not all of them.
        QVERIFY(findNamed(run.tree, u"App 00799_Toggle"_qs).isEmpty());
    }

    // A pane that has not loaded by the deadline says what it is still loading, and nothing is
    // captured; a consent database that cannot be opened is said, and the page still loads.
    void namesWhatDidNotLoadByTheDeadline()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Large, 800));
        const QString tree = dir.filePath(u"t.json"_qs);
        // A twentieth of a second is meant to be too short for a machine of 800 apps to load its
        // records and lists.
        const Run run = zemvar(machine, tree, {u"--reveal"_qs, u"Privacy_Camera"_qs, u"--load-timeout"_qs, u"0.05"_qs});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"did not finish loading within 0.05 s"_qs), qPrintable(run.errors));
        // The tree file has not been used before in this test, so its absence shows that this run
        // wrote nothing.
        QVERIFY(!QFile::exists(tree));

        // The pattern has no hyphen, so it takes the database together with any files beside it.
        // The name must be free before a directory can be made under it.
        for (const QString& file : QDir(machine).entryList({u"konsa.db*"_qs}))
            QVERIFY(QFile::remove(machine + u'/' + file));
        QVERIFY(QDir(machine).mkdir(u"konsa.db"_qs));  // a database that cannot be opened
        // Runs without a deadline of its own. A failed open counts as an answer, so the load ends
        // and the page comes with its title and the run succeeds; the error output names the
        // database.
        const Run damaged = zemvar(machine, tree, {u"--reveal"_qs, u"Privacy_Camera"_qs});
        QCOMPARE(damaged.exitCode, 0);
        QVERIFY2(damaged.errors.contains(u"konsa.db"_qs), qPrintable(damaged.errors));
        QCOMPARE(findNamed(damaged.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Camera"_qs);

        const Run bad = zemvar(machine, tree, {u"--load-timeout"_qs, u"soon"_qs});
        // A bad argument gives 2, to be told apart from the 1 of a run that started properly but
        // did not load in time.
        QCOMPARE(bad.exitCode, 2);
        QVERIFY(bad.errors.contains(u"--load-timeout"_qs));
    }

    // A quit asked from outside (a terminal's Ctrl+C, the session's end) ends zemvar as closing
    // its window does: once the pane has loaded, and with a sheet open.
    void quitsWhenAsked_data()
    {
        // The first column holds the extra arguments, empty for a start without a reveal. The
        // second is the signal to send; the cast gives it the int type of the column.
        QTest::addColumn<QStringList>("reveal");
        QTest::addColumn<int>("signal");
        QTest::newRow("loaded, SIGTERM") << QStringList{} << int(SIGTERM);
        QTest::newRow("advanced sheet open, SIGTERM") << QStringList{u"--reveal"_qs, u"Advanced"_qs} << int(SIGTERM);
        QTest::newRow("consent page, SIGINT") << QStringList{u"--reveal"_qs, u"Privacy_Camera"_qs} << int(SIGINT);
    }

    void quitsWhenAsked()
    {
        QFETCH(QStringList, reveal);
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString tree = dir.filePath(u"t.json"_qs);
        QProcess zemvar;
        zemvar.setProcessEnvironment(headless());
        // Leaves out --quit-after-load, unlike the zemvar() helper: the program must still be
        // running when the signal comes.
        zemvar.start(QStringLiteral(ZEMVAR_PATH), QStringList{u"--machine"_qs, dir.filePath(u"m"_qs), u"--dump-tree"_qs, tree} + reveal);
        QVERIFY(zemvar.waitForStarted());
        // The dump file is the sign that the pane has loaded. The wait also ends when the process
        // does, so an early exit is reported at once by the next check and not after two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tree) || zemvar.state() == QProcess::NotRunning, 120000);
        QCOMPARE(zemvar.state(), QProcess::Running);  // written; the window stays
        // With a reveal, the tree must show that the sheet or the page is really open before the
        // signal is sent; otherwise the row would test the plain pane again.
        if (!reveal.isEmpty()) {
            QFile written(tree);
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QJsonObject root = QJsonDocument::fromJson(written.readAll()).object();
            QVERIFY(!findNamed(root, reveal.contains(u"Advanced"_qs) ? u"AdvancedSheetDone"_qs : u"NavigationTitle"_qs).isEmpty());
        }
        // A result of 0 says that the signal was sent, not that it was handled; the checks below
        // cover that.
        QCOMPARE(::kill(zemvar.processId(), signal), 0);
        QVERIFY(zemvar.waitForFinished(120000));
        // A process that a signal ends by its default action is reported as a crash. A normal exit
        // with 0 therefore shows that the program caught the request and closed in its own way.
        QCOMPARE(zemvar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zemvar.exitCode(), 0);
        const QStringList problems = scriptProblems(QString::fromUtf8(zemvar.readAllStandardError()));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // An orderly end closes the database too, so no journal files remain.
        QCOMPARE(journalSideFiles(dir.filePath(u"m"_qs)), QStringList());
    }

    // A machine moved or copied elsewhere shows what it showed where it was seeded: its apps
    // among the apps, its system components among the System Services, with their switches.
    void aMovedMachineShowsWhatItShowed_data()
    {
        QTest::addColumn<bool>("moved");  // else copied
        QTest::addColumn<QString>("reveal");
        // Gives four rows: each of the two pages once for a moved machine and once for a copied
        // one.
        for (const QString& reveal : {u"Privacy_LocationServices"_qs, u"Privacy_SystemServices"_qs}) {
            QTest::addRow("moved, %s", qPrintable(reveal)) << true << reveal;
            QTest::addRow("copied, %s", qPrintable(reveal)) << false << reveal;
        }
    }
    void aMovedMachineShowsWhatItShowed()
    {
        QFETCH(bool, moved);
        QFETCH(QString, reveal);
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        const Run before = zemvar(machine, dir.filePath(u"before.json"_qs), {u"--reveal"_qs, reveal});
        QCOMPARE(before.exitCode, 0);
        // The state at the first place is the measure for the second; nothing in it is written out
        // here.
        const QStringList shown = switches(before.tree);
        // Keeps the final comparison from passing with two empty or nearly empty lists.
        QVERIFY(shown.size() > 3);

        // Creates the parent directories but not the last part, n. The rename needs a free name,
        // and cp would put its copy inside a directory that exists already.
        QVERIFY(QDir().mkpath(dir.filePath(u"else/where"_qs)));
        const QString elsewhere = dir.filePath(u"else/where/n"_qs);
        // After a move the old path is gone, so anything still pointing there fails to resolve.
        // After a copy the original is still in place, and a stored path could quietly lead back
        // to it. The two cases can therefore fail in different ways.
        if (moved) {
            QVERIFY(QDir().rename(machine, elsewhere));
        } else {
            QProcess copy;
            // The option -a keeps links, permissions and times, so the copy matches the original
            // in these too.
            copy.start(u"cp"_qs, {u"-a"_qs, machine, elsewhere});
            QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
        }
        const Run after = zemvar(elsewhere, dir.filePath(u"after.json"_qs), {u"--reveal"_qs, reveal});
        QCOMPARE(after.exitCode, 0);
        // Covers the names, the order and the three states of every switch, the hidden ones
        // included.
        QCOMPARE(switches(after.tree), shown);
    }

    // --machine never seeds beside someone's own files.
    void refusesADirectoryHoldingOtherFiles()
    {
        QTemporaryDir dir;
        QFile notes(dir.filePath(u"notes.txt"_qs));
        // The count of bytes written is checked, and the file is closed before the run, so the
        // directory surely holds a file when zemvar looks at it.
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("mine") == 4);
        notes.close();
        const Run run = zemvar(dir.path(), dir.filePath(u"t.json"_qs), {});
        QCOMPARE(run.exitCode, 1);
        // Keeps the lines that start with the program's name, apart from anything the libraries
        // may print. There must be exactly one: the refusal is said once, and no further error
        // follows from it.
        const QStringList said = run.errors.split(u'\n').filter(QRegularExpression(u"^zemvar: "_qs));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(u"not an empty directory"_qs), qPrintable(run.errors));
        // The file is still there and nothing has joined it, neither parts of a machine nor the
        // tree file that was asked for. Hidden entries are included, since a machine might begin
        // with one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"notes.txt"_qs});
    }

    void revealedRequestsReachTheHost()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        // The machine is not seeded by the test; this first start fills it with the demo content,
        // which the later starts use.
        const Run domvik = zemvar(machine, dir.filePath(u"d.json"_qs), {u"--reveal"_qs, u"Privacy_DomvikAccessories"_qs});
        QCOMPARE(domvik.exitCode, 0);
        // The request is read from standard output, where another program could pick it up.
        QVERIFY2(domvik.output.contains(u"switch-to-extension: com.orvane.Home.PrivacySettingsExtension"_qs),
                 qPrintable(domvik.output));

        const Run advanced = zemvar(machine, dir.filePath(u"a.json"_qs), {u"--reveal"_qs, u"Advanced"_qs});
        QCOMPARE(advanced.exitCode, 0);
        QVERIFY(findNamed(advanced.tree, u"AdvancedSheetDone"_qs).value(u"visible"_qs).toBool());
        QVERIFY(findNamed(advanced.tree, u"SecuritySection"_qs).value(u"visible"_qs).toBool());
        // The demo's stored settings: the rights shared, the administrator with a token, no log-out.
        for (const QString& toggle : {u"PreferenceLock_Toggle"_qs, u"ScreenSaver_Toggle"_qs, u"AutoLogout_Toggle"_qs}) {
            // Visibility is tested before the state, because a missing switch would read as off as
            // well.
            const QJsonObject item = findNamed(advanced.tree, toggle);
            QVERIFY2(item.value(u"visible"_qs).toBool(), qPrintable(toggle));
            QCOMPARE(item.value(u"checked"_qs).toBool(), false);
        }
        // The one change made between the two runs of the Advanced sheet.
        QCOMPARE(dovractl(machine, {u"user"_qs, u"set"_qs, u"morgan"_qs, u"token-auth"_qs, u"off"_qs}), 0);
        const Run noToken = zemvar(machine, dir.filePath(u"b.json"_qs), {u"--reveal"_qs, u"Advanced"_qs});
        QCOMPARE(noToken.exitCode, 0);
        // Without the token, the screen-saver setting goes away while the log-out setting stays,
        // so the change affects that one row and not the whole section.
        QVERIFY(!findNamed(noToken.tree, u"ScreenSaver_Toggle"_qs).value(u"visible"_qs).toBool());
        QVERIFY(findNamed(noToken.tree, u"AutoLogout_Toggle"_qs).value(u"visible"_qs).toBool());
    }

    // Standard output carries switch requests and recorded actions alone: the credential
    // manager's failures (no service registered) go to the log.
    void standardOutputHoldsOnlyRequestsAndActions()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        // With the service unregistered, opening the accessories page makes the credential manager
        // fail, which gives a message that could end up on the wrong stream.
        QCOMPARE(dovractl(machine, {u"credmgr"_qs, u"register"_qs, u"off"_qs}), 0);
        const Run run = zemvar(machine, dir.filePath(u"a.json"_qs), {u"--reveal"_qs, u"Accessories"_qs});
        QCOMPARE(run.exitCode, 0);
        // Compared as a whole: this reveal asks for no switch and records no action, so not one
        // character may appear.
        QCOMPARE(run.output, QString());
        QVERIFY2(run.errors.contains(u"Kredo: LibCall_KredoKernelControl: returning, err = -5."_qs), qPrintable(run.errors));
    }

    void securityRows()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        // The Ferrolet reveal switches the host and pushes nothing.
        const Run demo = zemvar(machine, dir.filePath(u"a.json"_qs), {u"--reveal"_qs, u"Ferrolet"_qs});
        QCOMPARE(demo.exitCode, 0);
        QVERIFY2(demo.output.contains(u"switch-to-extension: com.orvane.Ferrolet-Settings.extension"_qs),
                 qPrintable(demo.output));
        // No page was pushed, so there is nothing to go back to. This is the visible side of the
        // empty path that the router gives for this key.
        QVERIFY(!findNamed(demo.tree, u"BackButton"_qs).value(u"visible"_qs).toBool());
        // The search for rows starts at this section, so navigator rows of the privacy list are
        // not counted.
        const QJsonObject rows = findNamed(demo.tree, u"SecurityItemsSection"_qs);
        // The order belongs to the check. The Ferrolet row is missing here, since its flag is not
        // set yet.
        QCOMPARE(shownRows(rows), (QStringList{u"Ostrem_Navigator"_qs, u"Accessories_Navigator"_qs, u"Bastra Mode_Navigator"_qs}));
        QCOMPARE(findNamed(rows, u"Ostrem_Status"_qs).value(u"text"_qs).toString(), u"On"_qs);
        QCOMPARE(findNamed(rows, u"Accessories_Status"_qs).value(u"text"_qs).toString(), u"Ask before a new accessory connects"_qs);

        // Read at the next start: the flag, and the encryption turned off.
        QCOMPARE(dovractl(machine, {u"flag"_qs, u"set"_qs, u"Updrell"_qs, u"Ferrolet"_qs, u"on"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"encryption"_qs, u"off"_qs}), 0);
        const Run next = zemvar(machine, dir.filePath(u"b.json"_qs), {});
        QCOMPARE(next.exitCode, 0);
        // The fourth row, now that the flag is on. If there were only three, value() would give an
        // empty string and the comparison would fail, where an index would run past the end.
        QCOMPARE(shownRows(findNamed(next.tree, u"SecurityItemsSection"_qs)).value(3), u"Ferrolet_Navigator"_qs);
        // The same item read "On" in the first run; the encryption was changed in between.
        QCOMPARE(findNamed(next.tree, u"Ostrem_Status"_qs).value(u"text"_qs).toString(), u"Off"_qs);

        const Run accessories = zemvar(machine, dir.filePath(u"c.json"_qs), {u"--reveal"_qs, u"Accessories"_qs});
        QCOMPARE(accessories.exitCode, 0);
        QCOMPARE(findNamed(accessories.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Accessories"_qs);
        // The page and its row in the list have to say the same thing, so the text is the one
        // checked above.
        QCOMPARE(findNamed(accessories.tree, u"AccessorySecurityStatus"_qs).value(u"text"_qs).toString(),
                 u"Ask before a new accessory connects"_qs);
    }

    void revealOpensTheBlockedContacts()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        // The test seeds nothing, so the list comes from the demo content that this start creates.
        const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {u"--reveal"_qs, u"Privacy_Blocklist"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Blocked Contacts"_qs);
        QCOMPARE(findNamed(run.tree, u"blocklist-contact-Dario Novak"_qs).value(u"text"_qs).toString(), u"Dario Novak"_qs);
        // A contact that is not blocked gets no line.
        QVERIFY(findNamed(run.tree, u"blocklist-contact-Ava Kim"_qs).isEmpty());
        // Blocked entries without a contact name are not listed one by one but summed up in a
        // single line.
        QCOMPARE(findNamed(run.tree, u"blocklist-unknown-contacts"_qs).value(u"text"_qs).toString(), u"4 Unknown"_qs);
    }

    // The Location Services page shows the switch as the location daemon has it and a switch per
    // listed app; the System Services reveal opens the sheet over it.
    void locationServicesPage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));

        const Run page = zemvar(machine, dir.filePath(u"l.json"_qs), {u"--reveal"_qs, u"Privacy_LocationServices"_qs});
        QCOMPARE(page.exitCode, 0);
        QCOMPARE(findNamed(page.tree, u"NavigationTitle"_qs).value(u"text"_qs).toString(), u"Location Services"_qs);
        // The first switch is that of the whole service, the two after it belong to apps. One app
        // is on and the other off, so the rows have to show their own state.
        QCOMPARE(findNamed(page.tree, u"Location_Services_Toggle"_qs).value(u"checked"_qs), QJsonValue(true));
        QCOMPARE(findNamed(page.tree, u"Stillroom_Toggle"_qs).value(u"checked"_qs), QJsonValue(true));
        QCOMPARE(findNamed(page.tree, u"Chatterly_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
        QVERIFY(!findNamed(page.tree, u"Privacy_SystemServices"_qs).isEmpty());
        // This control belongs to the sheet. It must stay out of sight when the page alone is
        // revealed; the second run below expects it visible.
        QVERIFY(!findNamed(page.tree, u"System_Services_LocMenu_Toggle"_qs).value(u"visible"_qs).toBool());
        // Captured once the row has its recent-use mark, half a second after the page came.
        QVERIFY(findNamed(page.tree, u"SystemServices_Recent"_qs).value(u"visible"_qs).toBool());

        // Turns the service off as a whole between the two runs.
        QCOMPARE(dovractl(machine, {u"location"_qs, u"disable"_qs}), 0);
        const Run sheet = zemvar(machine, dir.filePath(u"s.json"_qs), {u"--reveal"_qs, u"Privacy_SystemServices"_qs});
        QCOMPARE(sheet.exitCode, 0);
        QCOMPARE(findNamed(sheet.tree, u"Location_Services_Toggle"_qs).value(u"checked"_qs), QJsonValue(false));
        // With the service off, an app's switch can no longer be used. The sheet run shows this
        // because the page lies under the sheet in the same tree.
        QCOMPARE(findNamed(sheet.tree, u"Stillroom_Toggle"_qs).value(u"enabled"_qs), QJsonValue(false));
        QVERIFY(findNamed(sheet.tree, u"System_Services_LocMenu_Toggle"_qs).value(u"visible"_qs).toBool());
    }

    // The location-access report row, shown in the region KH with its flag on, says whether the
    // recorder records.
    void locationAccessReportRow()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        // The flag and the region are set once and hold for both passes of the loop.
        QCOMPARE(dovractl(machine, {u"flag"_qs, u"set"_qs, u"Locavo"_qs, u"Orlavi"_qs, u"on"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"device"_qs, u"set"_qs, u"RegionCode"_qs, u"KH"_qs}), 0);
        // The recorder keeps its records for a number of days: 7 gives "On" and 0 gives "Off". The
        // row itself is shown in both cases, so the number changes its state and not its presence.
        for (const auto& [days, state] : {std::pair{u"7"_qs, u"On"_qs}, std::pair{u"0"_qs, u"Off"_qs}}) {
            QCOMPARE(dovractl(machine, {u"location"_qs, u"recorder"_qs, u"set"_qs, days}), 0);
            const Run run = zemvar(machine, dir.filePath(u"t.json"_qs), {});
            QCOMPARE(run.exitCode, 0);
            QVERIFY(findNamed(run.tree, u"Location Access Report_Navigator"_qs).value(u"visible"_qs).toBool());
            QCOMPARE(findNamed(run.tree, u"LocationAccessReportState"_qs).value(u"text"_qs).toString(), state);
        }
    }

    // The apps section on the demo machine: the source in force, and a script just blocked.
    void appSources()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        // The file is left empty but does exist, so that the rejection below names a real path.
        QFile script(dir.filePath(u"fetch-updates.sh"_qs));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        // The path is that of a temporary directory; the message expected below shows just the
        // last part of it, the file name.
        QCOMPARE(dovractl(machine, {u"assessment"_qs, u"reject"_qs, script.fileName(), u"--script"_qs}), 0);
        const Run run = zemvar(machine, dir.filePath(u"a.json"_qs), {u"--reveal"_qs, u"Security"_qs});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(findNamed(run.tree, u"AllowedAppSourcesPicker"_qs).value(u"text"_qs).toString(),
                 u"Bazari & Known Developers"_qs);
        QCOMPARE(findNamed(run.tree, u"LastDeniedAppText"_qs).value(u"text"_qs).toString(),
                 u"“fetch-updates.sh” was blocked from executing a script."_qs);
        // The button belongs to the blocked script, so it is there only after a rejection such as
        // the one above.
        QCOMPARE(findNamed(run.tree, u"LastDeniedAppAllowButton"_qs).value(u"text"_qs).toString(), u"Allow Anyway"_qs);
    }

    // The Advertising page offers the personalized-ads switch as the ad-tracking settings say.
    void advertisingPage()
    {
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        const QStringList reveal{u"--reveal"_qs, u"Privacy_Advertising"_qs};
        // A run that fails gives an empty tree, in which nothing is visible, so the checks for
        // visible items fail for it too.
        const auto page = [&](const QString& file) {
            const Run run = zemvar(machine, dir.filePath(file), reveal);
            return run.exitCode == 0 ? run.tree : QJsonObject();
        };
        QJsonObject tree = page(u"a.json"_qs);
        QJsonObject toggle = findNamed(tree, u"Personalized_Ads_Toggle"_qs);
        // The first of three states that the settings can give the switch: usable, shown but
        // disabled, and hidden.
        QVERIFY(toggle.value(u"visible"_qs).toBool() && toggle.value(u"enabled"_qs).toBool());
        QCOMPARE(toggle.value(u"checked"_qs), QJsonValue(true));
        QCOMPARE(findNamed(tree, u"AdvertisingAboutButton"_qs).value(u"text"_qs).toString(), u"About Dovra Advertising & Privacy…"_qs);

        QCOMPARE(dovractl(machine, {u"ads"_qs, u"switch"_qs, u"disabled"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"ads"_qs, u"personalized"_qs, u"off"_qs}), 0);
        // Disabled is not hidden: the switch stays in view and shows the stored choice, now off,
        // but it cannot be changed.
        toggle = findNamed(page(u"b.json"_qs), u"Personalized_Ads_Toggle"_qs);
        QVERIFY(toggle.value(u"visible"_qs).toBool() && !toggle.value(u"enabled"_qs).toBool());
        QCOMPARE(toggle.value(u"checked"_qs), QJsonValue(false));

        QCOMPARE(dovractl(machine, {u"ads"_qs, u"switch"_qs, u"hidden"_qs}), 0);
        tree = page(u"c.json"_qs);
        // In the hidden state the label remains. Its check also shows that the page did open,
        // which the absence of the switch alone would not.
        QVERIFY(!findNamed(tree, u"Personalized_Ads_Toggle"_qs).value(u"visible"_qs).toBool());
        QVERIFY(findNamed(tree, u"PersonalizedAdsLabel"_qs).value(u"visible"_qs).toBool());
    }

    void bastraModePage()
    {
        // All the runs share one machine, and each condition is set on top of the earlier ones
        // unless it is taken back.
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        const QStringList reveal{u"--reveal"_qs, u"BastraMode"_qs};
        const Run demo = zemvar(machine, dir.filePath(u"a.json"_qs), reveal);
        QCOMPARE(demo.exitCode, 0);
        QJsonObject toggle = findNamed(demo.tree, u"Bastra_Toggle"_qs);
        QCOMPARE(toggle.value(u"text"_qs).toString(), u"Turn On\u2026"_qs);
        // The usual case comes first: the button is enabled for the demo's own console user, which
        // gives the refusals below something to differ from.
        QVERIFY(toggle.value(u"enabled"_qs).toBool());

        // A standard user at the console may not use it; neither may anyone on a store demonstration unit.
        QCOMPARE(dovractl(machine, {u"device"_qs, u"set"_qs, u"ConsoleUser"_qs, u"sam"_qs}), 0);
        QVERIFY(!findNamed(zemvar(machine, dir.filePath(u"b.json"_qs), reveal).tree, u"Bastra_Toggle"_qs)
                     .value(u"enabled"_qs).toBool());
        // The first console user is put back before the store mode is set, so that the button is
        // disabled for one reason at a time.
        QCOMPARE(dovractl(machine, {u"device"_qs, u"set"_qs, u"ConsoleUser"_qs, u"morgan"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"pref"_qs, u"set"_qs, u"com.orvane.demo-settings"_qs, u"StoreDemoMode"_qs, u"true"_qs}), 0);
        QVERIFY(!findNamed(zemvar(machine, dir.filePath(u"c.json"_qs), reveal).tree, u"Bastra_Toggle"_qs)
                     .value(u"enabled"_qs).toBool());

        // The mode the machine starts with: "Turn Off…" and the restrictions.
        QCOMPARE(dovractl(machine, {u"bastra"_qs, u"on"_qs}), 0);
        const Run on = zemvar(machine, dir.filePath(u"d.json"_qs), reveal);
        toggle = findNamed(on.tree, u"Bastra_Toggle"_qs);
        QCOMPARE(toggle.value(u"text"_qs).toString(), u"Turn Off\u2026"_qs);
        // The restrictions are listed on the page itself while the mode is on.
        QVERIFY(findNamed(on.tree, u"BastraModeRestrictions"_qs).value(u"visible"_qs).toBool());
    }
    void ostremPage()
    {
        // Goes through the states of the page on one machine. A step first takes back what would
        // hide its own effect, such as the automatic login before the profile, so the order of the
        // blocks matters.
        QTemporaryDir dir;
        const QString machine = dir.filePath(u"m"_qs);
        QVERIFY(TestMachine::seed(machine, Content::Demo));
        const QStringList reveal{u"--reveal"_qs, u"Ostrem"_qs};
        // The demo: encrypted, the button layout with its warning column.
        const Run demo = zemvar(machine, dir.filePath(u"a.json"_qs), reveal);
        QCOMPARE(demo.exitCode, 0);
        // The page has two layouts with items of different names: Ostrem_Toggle_Button is the
        // button of this one, Ostrem_Toggle the switch of the other, which a flag turns on below.
        QJsonObject button = findNamed(demo.tree, u"Ostrem_Toggle_Button"_qs);
        QCOMPARE(button.value(u"text"_qs).toString(), u"Turn Off\u2026"_qs);
        QVERIFY(button.value(u"enabled"_qs).toBool() && button.value(u"visible"_qs).toBool());
        QVERIFY(findNamed(demo.tree, u"OstremWarningColumn"_qs).value(u"visible"_qs).toBool());
        QCOMPARE(findNamed(demo.tree, u"OstremDiskLine"_qs).value(u"text"_qs).toString(),
                 u"Ostrem is turned on for the disk \u201cMain Disk\u201d."_qs);

        // The switch layout: on, with the recovery-key row.
        QCOMPARE(dovractl(machine, {u"flag"_qs, u"set"_qs, u"Onvella"_qs, u"ostrem_by_default"_qs, u"on"_qs}), 0);
        // The flag is not cleared again, so the following runs show the switch layout too.
        const Run switched = zemvar(machine, dir.filePath(u"b.json"_qs), reveal);
        QJsonObject toggle = findNamed(switched.tree, u"Ostrem_Toggle"_qs);
        QVERIFY(toggle.value(u"checked"_qs).toBool() && toggle.value(u"visible"_qs).toBool());
        QVERIFY(findNamed(switched.tree, u"OstremRecoveryKeyRow"_qs).value(u"visible"_qs).toBool());

        // Off with automatic login: the switch off and disabled, and the notice.
        QCOMPARE(dovractl(machine, {u"encryption"_qs, u"off"_qs}), 0);
        QCOMPARE(dovractl(machine, {u"login"_qs, u"autologin"_qs, u"sam"_qs}), 0);
        const Run autologin = zemvar(machine, dir.filePath(u"c.json"_qs), reveal);
        toggle = findNamed(autologin.tree, u"Ostrem_Toggle"_qs);
        QVERIFY(!toggle.value(u"checked"_qs).toBool());
        // Off and disabled are two findings: encryption is off on the machine, and automatic login
        // keeps it from being turned on here.
        QVERIFY(!toggle.value(u"enabled"_qs).toBool());
        QVERIFY(findNamed(autologin.tree, u"OstremAutomaticLoginNotice"_qs).value(u"visible"_qs).toBool());

        // Managed by a profile: the notice and the tooltip.
        QCOMPARE(dovractl(machine, {u"login"_qs, u"autologin"_qs, u"none"_qs}), 0);
        // The preference is forced and not just set, which is what marks it as coming from a
        // profile. Automatic login was turned off just before, so the disabled switch is due to
        // this alone.
        QCOMPARE(dovractl(machine, {u"pref"_qs, u"force"_qs, u"com.orvane.Pelmar"_qs, u"dontAllowFDEEnable"_qs, u"true"_qs}), 0);
        const Run managed = zemvar(machine, dir.filePath(u"d.json"_qs), reveal);
        QVERIFY(findNamed(managed.tree, u"OstremManagedNotice"_qs).value(u"visible"_qs).toBool());
        QCOMPARE(findNamed(managed.tree, u"OstremControl"_qs).value(u"text"_qs).toString(),
                 u"This setting has been configured by a profile."_qs);
        QVERIFY(!findNamed(managed.tree, u"Ostrem_Toggle"_qs).value(u"enabled"_qs).toBool());

        // The enrolment reveal with encryption on only says so.
        QCOMPARE(dovractl(machine, {u"pref"_qs, u"unforce"_qs, u"com.orvane.Pelmar"_qs, u"dontAllowFDEEnable"_qs}), 0);
        // The profile's value was removed just before; encryption has to be on for the reveal to
        // find nothing to enroll.
        QCOMPARE(dovractl(machine, {u"encryption"_qs, u"on"_qs}), 0);
        const Run enrol = zemvar(machine, dir.filePath(u"e.json"_qs), {u"--reveal"_qs, u"enableFDEFlow"_qs});
        QCOMPARE(enrol.exitCode, 0);
        // Exactly once, so the reveal is not handled a second time when the page appears.
        QCOMPARE(enrol.errors.count(u"Ostrem is already on."_qs), 1);
        // The reveal opens the page even though there is nothing to start.
        QVERIFY(findNamed(enrol.tree, u"OstremSection"_qs).value(u"visible"_qs).toBool());

        // Converting: the dump holds the progress bar's value.
        QCOMPARE(dovractl(machine, {u"encryption"_qs, u"convert"_qs, u"encrypt"_qs, u"--seconds"_qs, u"3600"_qs}), 0);
        const Run converting = zemvar(machine, dir.filePath(u"f.json"_qs), reveal);
        QCOMPARE(converting.exitCode, 0);
        // The text names the direction of the conversion that was asked for.
        QCOMPARE(findNamed(converting.tree, u"MigratingStatusText"_qs).value(u"text"_qs).toString(), u"Encrypting…"_qs);
        const QJsonValue progress = findNamed(converting.tree, u"MigratingStatusBar"_qs).value(u"value"_qs);
        QVERIFY2(progress.isDouble() && progress.toDouble() >= 0 && progress.toDouble() < 100,
                 qPrintable(QJsonDocument(findNamed(converting.tree, u"MigratingStatusView"_qs)).toJson()));
    }
};

// The generated file included below holds the meta-object code of the class, which QTest uses to
// find the private slots and to pair each test with its _data function.
SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestHost)
#include "tst_Host.moc"
