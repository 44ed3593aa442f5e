#include "LogCapture.h"
#include "PoolGate.h"
#include "TestMachine.h"

#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/FDEUser.h"
#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/ZVFSController.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

namespace {

constexpr int kSlow = 30000;  // password checks are slow by design, slower still under the sanitizers

using LocalUser = Platform::AdministrationLibrary::LocalUser;
// A validation that replied, with no user.
const std::optional<std::optional<LocalUser>> kRepliedNone{std::in_place, std::nullopt};

// A machine with an administrator who holds the disk's token (ada, at the console).
struct Machine {
    Machine()
    {
        add(u"ada"_qs, u"Ada Lee"_qs, "right horse", true);
        flag(u"ada"_qs, Simulated::SimulatedDirectoryService::kSecureTokenFlag);
        machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs);
        OstremAlertPresenter::shared().resetForTesting();
    }
    void add(const QString& name, const QString& fullName, QByteArrayView password, bool administrator = false)
    {
        QString error;
        const bool added = password.isNull()
            ? directory().addUserWithoutPassword(name, fullName, administrator, &error)
            : directory().addUser(name, fullName, password, administrator, &error);
        QVERIFY2(added, qPrintable(error));
    }
    void flag(const QString& name, const QString& flag, bool on = true)
    {
        QString error;
        QVERIFY2(directory().setFlag(name, flag, on, &error), qPrintable(error));
    }
    void token(const QString& name, bool on) { flag(name, Simulated::SimulatedDirectoryService::kSecureTokenFlag, on); }
    bool holdsToken(const QString& name) const
    {
        for (const LocalUser& user : Platform::administration().localUsers()) {
            if (user.record.name == name)
                return user.hasSecureToken;
        }
        return false;
    }
    Simulated::SimulatedDirectoryService& directory() { return machine.platform().directory(); }
    Simulated::SimulatedPrompts& prompts() { return machine.platform().prompts(); }

    TestMachine machine;
};

QStringList names(const FDEMultiUserTableDatasource::UserList& users)
{
    QStringList out;
    for (const auto& user : users)
        out.append(user->name());
    return out;
}

QStringList names(const QList<LocalUser>& users)
{
    QStringList out;
    for (const auto& user : users)
        out.append(user.record.name);
    return out;
}

// The engine with an unlock user lent to it and a window for its sheets.
struct Engine {
    explicit Engine(const QString& name, const QString& password)
    {
        window.create();
        engine.setMainWindow(&window);
        engine.setUnlockCredentials(ZVFSController::UnlockCredentials{name, password, {}});
    }
    // Validates the unlock user; the reply, once it came (none when refused at once).
    std::optional<std::optional<LocalUser>> validate(const QString& title = u"Allow for “%@”"_qs)
    {
        std::optional<std::optional<LocalUser>> replied;
        int replies = 0;
        const bool started = engine._validateUnlockUser(
            [title](const QString& fullName) { return QString(title).replace(u"%@"_qs, fullName); },
            [&](std::optional<LocalUser> user) {
                ++replies;
                replied.emplace(user);
            });
        if (!started)
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return replies > 0; }, kSlow))
            qWarning("no reply");
        QTest::qWait(10);
        if (replies != 1)
            qWarning("%d replies", replies);
        return replied;
    }
    QWindow window;
    ZVFSController engine;
};

// An administrator (kai) who is logged in and lends their password to the engine.
struct UnlockUserLoggedIn {
    UnlockUserLoggedIn()
    {
        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        m.machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"kai"_qs);
    }
    Machine m;
    Engine e{u"kai"_qs, u"kai pw"_qs};
};

} // namespace

class TestFDEUsers : public QObject {
    Q_OBJECT

private slots:
    void init() { ZVFSController::setShared(nullptr); }

    // Who is listed where: hidden users nowhere, token holders not locked out (without a password
    // among the empty-password users), locked-out users with a password first, each group by
    // full name; a cached network account has a password without being asked.
    void fetchSortsTheUsers()
    {
        Machine m;
        m.add(u"zed"_qs, u"Zed Park"_qs, "zed pw");
        m.add(u"bob"_qs, u"Bob Ray"_qs, "bob pw");
        m.add(u"cy"_qs, u"Al Cy"_qs, {});
        m.add(u"net"_qs, u"Net User"_qs, {});
        m.flag(u"net"_qs, u"networkCached"_qs);
        m.add(u"eve"_qs, u"Eve Ode"_qs, {});
        m.flag(u"eve"_qs, u"secureToken"_qs);
        m.add(u"hid"_qs, u"Hidden"_qs, "pw");
        m.flag(u"hid"_qs, u"hidden"_qs);

        FDEMultiUserTableDatasource table;
        LogCapture log;
        const auto fetched = QCoro::waitFor(table.fetchUsersReturningUserWithName(u"Ada Lee"_qs, true, true));
        QVERIFY(fetched.match);
        QCOMPARE(fetched.match->record.name, u"ada"_qs);
        QCOMPARE(names(fetched.secureTokenUsers), QStringList{u"ada"_qs});
        QCOMPARE(names(table.lockedOutUsers()), (QStringList{u"bob"_qs, u"net"_qs, u"zed"_qs, u"cy"_qs}));
        QCOMPARE(names(table.emptyPasswordUsers()), QStringList{u"eve"_qs});
        QVERIFY(table.fdeUserWithFullName(u"Net User"_qs)->hasPassword);
        QVERIFY(!table.fdeUserWithFullName(u"Al Cy"_qs)->hasPassword);
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.data(table.index(3), FDEMultiUserTableDatasource::FullNameRole).toString(), u"Al Cy"_qs);
        QVERIFY(log.contains(u"Total localUsers found: 7"_qs));
        QVERIFY(log.contains(u"User not added to secureTokenUsersArray with initial count: 1 and isAdmin: 0"_qs));
        QVERIFY(table.usersToEnableForFDE().isEmpty());

        // The fetch's line names each user, and the token users it collected or nil, each by the
        // one name (the full name) wherever they stand in the line.
        const auto fetchLine = [&] {
            const QStringList lines = log.messages().filter(u"-- fetchUsers: "_qs);
            return lines.isEmpty() ? QString() : lines.last();
        };
        QString line = fetchLine();
        QVERIFY2(line.contains(u"Bob Ray; name: bob; secureTokenAuthorizationEnabled: NO; clear text password: NO"_qs)
                     && line.endsWith(u" ioSecureTokenUsersArray: (Ada Lee)"_qs) && !line.contains(u"0x"_qs),
                 qPrintable(line));
        log.clear();
        QCoro::waitFor(table.fetchUsersReturningUserWithName(std::nullopt, false, false));
        line = fetchLine();
        QVERIFY2(line.endsWith(u" ioSecureTokenUsersArray: nil"_qs), qPrintable(line));
    }

    // A name read from the directory's store may hold anything: in the fetch's line it is
    // escaped, so that a line break or a terminal's escape in it forges no line of the log.
    // Every line that names a user does so: the fetch's, and those of a look-up by that name (two
    // users answer to it).
    void aUsersNameIsEscapedInTheLog()
    {
        Machine m;
        m.add(u"bob"_qs, u"Bob Ray"_qs, "pw");
        m.add(u"rob"_qs, u"Rob Ray"_qs, "pw");
        const QString fullName = u"Bob\n-- fetchUsers: forged\x1b[2J"_qs;
        const QString escaped = Platform::SafeText::escaped(fullName);
        for (const QString& name : {u"bob"_qs, u"rob"_qs})
            QVERIFY(TestMachine::setUserValue(m.machine.path(), name, u"fullName"_qs, fullName));

        FDEMultiUserTableDatasource table;
        LogCapture log;
        QCoro::waitFor(table.fetchUsers(true));
        const QStringList lines = log.messages().filter(u"-- fetchUsers: "_qs);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(escaped + u"; name: "_qs), qPrintable(lines.first()));
        log.clear();
        const auto fetched = QCoro::waitFor(table.fetchUsersReturningUserWithName(fullName, true, true));
        QVERIFY(fetched.match);
        QCOMPARE(log.messages().filter(u"UID for user to be returned with username "_qs + escaped + u": ("_qs).size(), 2);
        QCOMPARE(log.messages().filter(u"Unlock user ambiguity more then one account named "_qs + escaped + u" ("_qs).size(), 1);
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(u'\n') && !line.contains(QChar(0x1b)), qPrintable(line));
    }

    // Two users answer to the name (one by short name, one by full name): the later one wins.
    void anAmbiguousNameGivesTheLaterUser()
    {
        Machine m;
        m.add(u"sam"_qs, u"Sam One"_qs, "pw");
        m.add(u"other"_qs, u"sam"_qs, "pw");
        FDEMultiUserTableDatasource table;
        LogCapture log;
        const auto fetched = QCoro::waitFor(table.fetchUsersReturningUserWithName(u"sam"_qs, true, false));
        QCOMPARE(fetched.match->record.name, u"other"_qs);
        QVERIFY(fetched.secureTokenUsers.isEmpty());
        const uint first = m.directory().user(u"sam"_qs)->userID;
        const uint second = m.directory().user(u"other"_qs)->userID;
        QVERIFY(log.contains(
            QStringLiteral("Unlock user ambiguity more then one account named sam (uid %1 and %2)").arg(first).arg(second)));
    }

    // Entered passwords survive a fetch that does not clear (the same user object, merged by full
    // name); a clearing fetch starts over and wipes them.
    void enteredPasswordsSurviveOnlyAMergingFetch()
    {
        Machine m;
        m.add(u"bob"_qs, u"Bob Ray"_qs, "bob pw");
        FDEMultiUserTableDatasource table;
        QCoro::waitFor(table.fetchUsers(true));
        const std::shared_ptr<FDEUser> bob = table.fdeUserWithFullName(u"Bob Ray"_qs);
        bob->setClearTextPassword(u"bob pw"_qs);
        QCoro::waitFor(table.fetchUsers(false));
        QCOMPARE(table.lockedOutUsers(), FDEMultiUserTableDatasource::UserList{bob});
        QCOMPARE(table.usersToEnableForFDE(), FDEMultiUserTableDatasource::UserList{bob});
        QVERIFY(!bob->description().contains(u"bob pw"_qs));
        QVERIFY(bob->description().endsWith(u"clear text password: YES"_qs));

        QCoro::waitFor(table.fetchUsers(true));
        QCOMPARE(table.lockedOutUsers().size(), 1);
        QVERIFY(table.lockedOutUsers().first() != bob);
        QVERIFY(bob->clearTextPassword().isEmpty());

        table.removeUser(nullptr);
        table.removeUser(bob);  // not in the table any more
        QCOMPARE(table.rowCount(), 1);
        table.removeUser(table.lockedOutUsers().first());
        QCOMPARE(table.rowCount(), 0);
    }

    // The logged-in unlock user comes into the table already authorized, with their password.
    void theUnlockUserIsAuthorizedAtOnce()
    {
        UnlockUserLoggedIn f;
        Engine& e = f.e;
        FDEMultiUserTableDatasource* table = e.engine.multiUsersTableDatasource();
        QCoro::waitFor(table->fetchUsers(true));
        const std::shared_ptr<FDEUser> kai = table->fdeUserWithFullName(u"Kai Moe"_qs);
        QVERIFY(kai->authorizedForFDE);
        QCOMPARE(kai->clearTextPassword(), u"kai pw"_qs);
    }

    // A password lent by a request ends with it: a fetch that one request started and that
    // comes back after the next one began keeps none of the first one's.
    void aFetchKeepsNoPasswordOfAnEndedRequest()
    {
        UnlockUserLoggedIn f;
        Engine& e = f.e;
        FDEMultiUserTableDatasource* table = e.engine.multiUsersTableDatasource();
        std::optional<QCoro::Task<>> fetching;
        {
            const PoolGate gate;
            fetching.emplace(table->fetchUsers(true));
            e.engine.wipeUnlockCredentials();  // the request ends
            e.engine.setUnlockCredentials(ZVFSController::UnlockCredentials{u"ada"_qs, u"right horse"_qs, {}});
        }
        QCoro::waitFor(std::move(*fetching));
        const std::shared_ptr<FDEUser> kai = table->fdeUserWithFullName(u"Kai Moe"_qs);
        QVERIFY(kai);
        QVERIFY(kai->clearTextPassword().isEmpty());
        QVERIFY(table->usersToEnableForFDE().isEmpty());
    }

    // Three users to enable, one of whom gave a wrong password: only they stay, and the alert
    // names only them; with escape allowed, "Cancel" answers false.
    void enablingUsersNamesThoseWhoFailed_data()
    {
        QTest::addColumn<bool>("allowEscape");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("OK") << false << 0 << true;
        QTest::newRow("Cancel") << true << 1 << false;
    }
    void enablingUsersNamesThoseWhoFailed()
    {
        QFETCH(bool, allowEscape);
        QFETCH(int, button);
        QFETCH(bool, answer);
        Machine m;
        m.add(u"bob"_qs, u"Bob Ray"_qs, "bob pw");
        m.add(u"cy"_qs, u"Cy Dunn"_qs, "cy pw");
        m.add(u"dot"_qs, u"Dot Fay"_qs, "dot pw");
        FDEMultiUserTableDatasource table;
        QCoro::waitFor(table.fetchUsers(true));
        table.fdeUserWithFullName(u"Bob Ray"_qs)->setClearTextPassword(u"bob pw"_qs);
        table.fdeUserWithFullName(u"Cy Dunn"_qs)->setClearTextPassword(u"not cy's"_qs);
        table.fdeUserWithFullName(u"Dot Fay"_qs)->setClearTextPassword(u"dot pw"_qs);

        OstremAlertPresenter::shared().answerNext(button);
        const bool result = QCoro::waitFor(table.enableUsersAllowEscape(allowEscape, u"ada"_qs, u"right horse"_qs));
        QCOMPARE(result, answer);
        QCOMPARE(names(table.lockedOutUsers()), QStringList{u"cy"_qs});
        QVERIFY(m.holdsToken(u"bob"_qs) && m.holdsToken(u"dot"_qs) && !m.holdsToken(u"cy"_qs));
        const QList<OstremAlert>& shown = OstremAlertPresenter::shared().shownAlerts();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().messageText, u"Some Users Weren’t Added"_qs);
        QCOMPARE(shown.first().informativeText,
                 u"The following users weren’t allowed to unlock this disk because an unknown error occurred: cy."_qs);
        QCOMPARE(shown.first().buttons.size(), allowEscape ? 2 : 1);
    }

    // The unlock user is validated without a sheet when they hold a token or get the first one.
    void validationWithoutPromotion()
    {
        Machine m;
        Engine holder(u"Ada Lee"_qs, u"right horse"_qs);
        QCOMPARE(holder.validate().value().value().record.name, u"ada"_qs);

        m.token(u"ada"_qs, false);
        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        Engine first(u"kai"_qs, u"kai pw"_qs);
        LogCapture log;
        QCOMPARE(first.validate().value().value().record.name, u"kai"_qs);
        // Asked for by short name, the user is named in the log as every line names users.
        QVERIFY2(!log.messages().filter(QRegularExpression(u"-- _validateUnlockUser unlockUser: Kai Moe$"_qs)).isEmpty(),
                 qPrintable(log.messages().join(u'\n')));
        QVERIFY(m.holdsToken(u"kai"_qs));
        QCOMPARE(m.prompts().promptsBegun(), 0);
        QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());
    }

    // What ends a validation without a user: nothing to validate (refused at once), no such
    // user, a wrong password (an alert), no token-holding administrator to authorize one (no alert).
    void validationFailures()
    {
        Machine m;
        LogCapture log;
        ZVFSController bare;
        QVERIFY(!bare._validateUnlockUser({}, [](auto) { QFAIL("no reply when refused"); }));
        QVERIFY(log.contains(u"Unlock user name is not available."_qs));

        Engine nobody(u"nobody"_qs, u"pw"_qs);
        QCOMPARE(nobody.validate(), kRepliedNone);
        QVERIFY(log.contains(u"Unlock user (nobody) is not found."_qs));

        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        Engine wrong(u"kai"_qs, u"not kai's"_qs);
        QCOMPARE(wrong.validate(), kRepliedNone);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().first().buttons, QStringList{u"OK"_qs});

        // Only a standard user holds a token: no one can authorize kai's, and nothing is shown.
        m.token(u"ada"_qs, false);
        m.add(u"sol"_qs, u"Sol Vik"_qs, "sol pw");
        m.token(u"sol"_qs, true);
        OstremAlertPresenter::shared().resetForTesting();
        Engine unauthorized(u"kai"_qs, u"kai pw"_qs);
        QCOMPARE(unauthorized.validate(), kRepliedNone);
        QCOMPARE(m.prompts().promptsBegun(), 0);
        QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());
        QVERIFY(!m.holdsToken(u"kai"_qs));
    }

    // Another user holds a token: the sheet names the token-holding administrator, who
    // authorizes the unlock user's token there; a wrong password lets them try again, cancelling
    // ends with an alert.
    void promotionByATokenHolder()
    {
        Machine m;
        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        Engine e(u"kai"_qs, u"kai pw"_qs);
        m.prompts().answerNextPrompt(u"Ada Lee"_qs, "wrong");
        m.prompts().answerNextPrompt(u"Ada Lee"_qs, "right horse");
        QCOMPARE(e.validate().value().value().record.name, u"kai"_qs);
        QCOMPARE(m.prompts().promptsBegun(), 1);
        QCOMPARE(m.prompts().lastTitle(), u"Allow for “Ada Lee”"_qs);
        QVERIFY(m.holdsToken(u"kai"_qs));
        QVERIFY(OstremAlertPresenter::shared().shownAlerts().isEmpty());

        m.add(u"lou"_qs, u"Lou Tan"_qs, "lou pw", true);
        Engine cancelled(u"lou"_qs, u"lou pw"_qs);
        m.prompts().cancelNextPrompt();
        QCOMPARE(cancelled.validate(), kRepliedNone);
        QVERIFY(!m.holdsToken(u"lou"_qs));
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().first().buttons, QStringList{u"OK"_qs});
    }

    // The sheet the user sees: titled with the administrator's name, which it shows and does not
    // let the user change, and "Allow", which gives the token.
    void thePromotionSheet()
    {
        Machine m;
        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        Engine e(u"kai"_qs, u"kai pw"_qs);
        std::optional<std::optional<LocalUser>> replied;
        QVERIFY(e.engine._validateUnlockUser([](const QString& name) { return u"Allow for “"_qs + name + u"”"_qs; },
                                             [&](std::optional<LocalUser> user) { replied.emplace(user); }));
        QTRY_VERIFY_WITH_TIMEOUT(m.prompts().dialog(&e.window), kSlow);
        Simulated::SimulatedPasswordDialog* sheet = m.prompts().dialog(&e.window);
        QCOMPARE(sheet->findChild<QLabel*>(u"titleLabel"_qs)->text(), u"Allow for “Ada Lee”"_qs);
        auto* userName = sheet->findChild<QLineEdit*>(u"userNameField"_qs);
        QCOMPARE(userName->text(), u"Ada Lee"_qs);
        QVERIFY(userName->isReadOnly());
        auto* allow = sheet->findChild<QPushButton*>(u"okButton"_qs);
        QCOMPARE(allow->text(), u"Allow"_qs);
        sheet->findChild<QLineEdit*>(u"passwordField"_qs)->setText(u"right horse"_qs);
        allow->click();
        QTRY_VERIFY_WITH_TIMEOUT(replied, kSlow);
        QCOMPARE(replied->value().record.name, u"kai"_qs);
        QVERIFY(m.holdsToken(u"kai"_qs));
    }

    // An administrator's password that is not text cannot be handed on: the promotion fails with
    // an alert rather than reporting success without giving the token.
    void promotionWithAPasswordThatIsNotText()
    {
        Machine m;
        const QByteArray notText("\xff\xfe pw", 5);
        QString error;
        QVERIFY(m.directory().setPassword(u"ada"_qs, notText, &error));
        m.add(u"kai"_qs, u"Kai Moe"_qs, "kai pw", true);
        Engine e(u"kai"_qs, u"kai pw"_qs);
        m.prompts().answerNextPrompt(u"Ada Lee"_qs, notText);
        QCOMPARE(e.validate(), kRepliedNone);
        QVERIFY(!m.holdsToken(u"kai"_qs));
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().size(), 1);
        QCOMPARE(OstremAlertPresenter::shared().shownAlerts().first().messageText,
                 u"The administrator’s password could not be read."_qs);
    }
};

QTEST_MAIN(TestFDEUsers)
#include "tst_FDEUsers.moc"
