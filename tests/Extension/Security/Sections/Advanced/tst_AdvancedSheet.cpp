// The Advanced sheet as shown: its rows by identifier with the stored values, the row offered
// only with a token, the profile's tooltip, and the minutes field that follows the saved state.

#include "LogCapture.h"
#include "PoolGate.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Security/Sections/Advanced/AutoLogOut.h"
#include "Security/Sections/Advanced/PreferencesLock.h"
#include "Support/PendingLoads.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/SharedLog.h"
#include "Platform/Simulated/SimulatedAuthorizationDatabase.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedUserAuthentication.h"

#include <QQuickItem>
#include <QTest>

using Platform::Defaults;

namespace {

const QByteArray kAdminPassword = "correct horse";

const QByteArray kSheet = R"(
import QtQuick
import Sentiva
Item {
    width: 800
    height: 600
    QtObject {
        id: paneModel
        property bool showAdvancedSheet: true
    }
    AdvancedSheet {
        sharedModel: paneModel
    }
}
)";

// An administrator at the console of an empty machine, with what `prepare` stored, and the sheet
// open once its settings were read.
struct SheetFixture {
    explicit SheetFixture(const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        auto& platform = machine.platform();
        QString error;
        if (!platform.directory().addUser(u"ada"_qs, u"Ada"_qs, kAdminPassword, true, &error)
            || !platform.deviceFacts().setFact(u"ConsoleUser"_qs, u"ada"_qs))
            qFatal("cannot add the administrator: %s", qPrintable(error));
        if (prepare)
            prepare(platform);
        view.loadInline(kSheet);
        QObject* sheet = view.root() ? view.root()->findChild<QObject*>(u"AdvancedSheet"_qs) : nullptr;
        if (!sheet || !QMetaObject::invokeMethod(sheet, "open"))
            qFatal("cannot open the sheet");
        // The three settings are read, each on its own.
        const auto settled = [&] {
            QQuickItem* toggle = item(u"AutoLogout_Toggle"_qs);
            return toggle && (toggle->isEnabled() || managedDelay()) && PendingLoads::shared().settled();
        };
        if (!QTest::qWaitFor(settled, 60000))
            qWarning("the sheet did not load");
    }

    QQuickItem* item(const QString& name) const { return view.find(name); }
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    bool checked(const QString& name) const { return item(name)->property("checked").toBool(); }
    // The tooltip of the control's hover wrapper.
    QString tooltip(const QString& name) const
    {
        for (QQuickItem* above = item(name)->parentItem(); above; above = above->parentItem()) {
            if (above->property("text").isValid())
                return above->property("text").toString();
        }
        return {};
    }
    bool managedDelay() const
    {
        return Platform::defaults().isForced(Defaults::kAnyApplication, AutoLogOut::kDelayKey);
    }
    // The texts of the sheet's labels.
    QStringList labels() const
    {
        QStringList texts;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* parent) {
            for (QQuickItem* child : parent->childItems()) {
                if (child->isVisible() && child->inherits("QQuickLabel"))
                    texts.append(child->property("text").toString());
                visit(child);
            }
        };
        visit(view.window()->contentItem());
        return texts;
    }
    void allow() { machine.platform().prompts().answerNextPrompt(u"ada"_qs, kAdminPassword); }

    TestMachine machine;
    QmlTestView view;
};

// A switch flipped as a click flips it, without the events of a click: while the shared pool is
// held nothing may draw (drawing a window uses the pool).
void flip(QQuickItem* toggle)
{
    toggle->setProperty("checked", !toggle->property("checked").toBool());
    QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
}

// Makes the changes at once: their saves are authorized (the answers of the authorizations are
// queued calls, delivered here and nothing else) and handed over before any of them runs.
void together(const std::function<void()>& changes)
{
    PoolGate gate;
    changes();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void giveToken(Simulated::SimulatedPlatform& platform)
{
    QVERIFY(!platform.userAuthentication().setFlag(u"ada"_qs, Simulated::SimulatedUserAuthentication::Flag::tokenAuthentication,
                                                  true));
}

} // namespace

class TestAdvancedSheet : public QObject {
    Q_OBJECT

private slots:
    void rowsShowTheStoredValues()
    {
        SheetFixture f([](Simulated::SimulatedPlatform& p) {
            giveToken(p);
            QVERIFY(!p.authorizationDatabase().setShared(PreferencesLock::kRights, false));
            QVERIFY(p.defaults().setValue(Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(1800), Defaults::Scope{}));
            QVERIFY(p.defaults().setValue(u"com.orvane.screensaver"_qs, u"tokenRemovalAction"_qs, qint64(1),
                                          Defaults::Scope{Defaults::kCurrentUser, Defaults::kAnyHost}));
        });
        QTRY_VERIFY(f.checked(u"PreferenceLock_Toggle"_qs));
        QVERIFY(f.shown(u"ScreenSaver_Toggle"_qs));
        QVERIFY(f.checked(u"ScreenSaver_Toggle"_qs));
        QVERIFY(f.item(u"ScreenSaver_Toggle"_qs)->isEnabled());
        QVERIFY(f.checked(u"AutoLogout_Toggle"_qs));
        QVERIFY(f.shown(u"AutoLogoutMinutes"_qs));
        QCOMPARE(f.item(u"AutoLogoutMinutes"_qs)->property("text").toString(), u"30"_qs);
        const QStringList labels = f.labels();
        QVERIFY(labels.contains(u"Require an administrator password to unlock each Zemvar pane"_qs));
        QVERIFY(labels.contains(u"Log out after"_qs));
        QCOMPARE(f.tooltip(u"PreferenceLock_Toggle"_qs),
                 u"Some system settings will be locked unless an administrator password is entered"_qs);
        QCOMPARE(f.tooltip(u"AutoLogout_Toggle"_qs), QString());
    }

    void withoutATokenRowTwoIsAbsent()
    {
        SheetFixture f;
        QTRY_VERIFY(!f.checked(u"PreferenceLock_Toggle"_qs));
        QVERIFY(!f.shown(u"ScreenSaver_Toggle"_qs));
        QVERIFY(!f.shown(u"AutoLogoutMinutes"_qs));
        QVERIFY(f.labels().contains(u"Require an administrator password to access system-wide settings"_qs));
        QCOMPARE(f.tooltip(u"PreferenceLock_Toggle"_qs), u"Some system settings will be unlocked by default"_qs);
    }

    void aForcedDelayDisablesRowsThreeAndFour()
    {
        SheetFixture f([](Simulated::SimulatedPlatform& p) {
            QVERIFY(p.defaults().force(Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(900)));
            QVERIFY(p.defaults().force(u"com.orvane.screensaver"_qs, u"askForPassword"_qs, true));
            giveToken(p);
        });
        QTRY_VERIFY(f.shown(u"AutoLogoutMinutes"_qs));
        const QString profile = u"This setting has been configured by a profile."_qs;
        for (const QString& name : {u"AutoLogout_Toggle"_qs, u"AutoLogoutMinutes"_qs, u"ScreenSaver_Toggle"_qs}) {
            QTRY_COMPARE(f.tooltip(name), profile);  // each model reads on its own
            QVERIFY2(!f.item(name)->isEnabled(), qPrintable(name));
        }
        QVERIFY(f.item(u"PreferenceLock_Toggle"_qs)->isEnabled());
    }

    // The field shows once the switch's save succeeded; a refusal puts the switch back and shows
    // none. A minutes change is its own save.
    void theMinutesFieldFollowsTheSavedState()
    {
        SheetFixture f;
        f.machine.platform().prompts().cancelNextPrompt();
        QmlTestView::click(f.item(u"AutoLogout_Toggle"_qs));
        QTRY_COMPARE(f.machine.platform().prompts().promptsBegun(), 1);
        QTRY_VERIFY(!f.checked(u"AutoLogout_Toggle"_qs));
        QVERIFY(!f.shown(u"AutoLogoutMinutes"_qs));

        f.allow();
        QmlTestView::click(f.item(u"AutoLogout_Toggle"_qs));
        QTRY_VERIFY(f.shown(u"AutoLogoutMinutes"_qs));
        QVERIFY(f.checked(u"AutoLogout_Toggle"_qs));
        QQuickItem* field = f.item(u"AutoLogoutMinutes"_qs);
        QCOMPARE(field->property("text").toString(), u"60"_qs);

        f.allow();
        field->setProperty("text", u"12.5"_qs);
        QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
        QTRY_COMPARE(Platform::defaults().value(Defaults::kAnyApplication, AutoLogOut::kDelayKey), QVariant(qint64(750)));
        QCOMPARE(field->property("text").toString(), u"12.5"_qs);

        // Out of range: nothing is saved and the field shows the stored minutes again.
        field->setProperty("text", u"3"_qs);
        QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
        QCOMPARE(field->property("text").toString(), u"12.5"_qs);
        QCOMPARE(f.machine.platform().prompts().promptsBegun(), 3);
    }

    // Saves authorized together (the first prompt's credentials answer the later ones at once)
    // are stored in the order they were made: the last change wins. The minutes committed and
    // the switch turned off at once leave automatic log-out off with those minutes remembered;
    // minutes committed one after another leave the last of them.
    void savesAreStoredInTheOrderMade()
    {
        // The settings unlocked and the pane's rights: the first prompt's credentials answer the
        // later requests.
        SheetFixture f([](Simulated::SimulatedPlatform& p) {
            QVERIFY(!p.authorizationDatabase().setShared(PreferencesLock::kRights, true));
        });
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        DebugLines debug(lcSharedLog().categoryName());
        LogCapture log;
        const auto stored = [](const QString& key) {
            return Platform::defaults().value(Defaults::kAnyApplication, key).toLongLong();
        };
        const auto written = [&] { return log.messages().filter(u"AutoLogin wrote: "_qs).size(); };
        QQuickItem* toggle = f.item(u"AutoLogout_Toggle"_qs);
        f.allow();
        QmlTestView::click(toggle);
        QTRY_VERIFY(f.shown(u"AutoLogoutMinutes"_qs));
        QCOMPARE(written(), 1);
        QQuickItem* field = f.item(u"AutoLogoutMinutes"_qs);
        const auto commit = [&](int minutes) {
            field->setProperty("text", QString::number(minutes));
            QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
        };

        for (int round = 0; round < 8; ++round) {
            const int minutes = 20 + round;
            const int before = written();
            together([&] {
                commit(minutes);
                flip(toggle);
            });
            QTRY_COMPARE(written(), before + 2);
            QCOMPARE(stored(AutoLogOut::kDelayKey), 0);
            QCOMPARE(stored(AutoLogOut::kRememberedKey), minutes * 60);
            QVERIFY(!f.checked(u"AutoLogout_Toggle"_qs));
            QTRY_VERIFY(!f.shown(u"AutoLogoutMinutes"_qs));

            QmlTestView::click(toggle);
            QTRY_VERIFY(f.shown(u"AutoLogoutMinutes"_qs));
            QTRY_COMPARE(written(), before + 3);
            QCOMPARE(stored(AutoLogOut::kDelayKey), minutes * 60);
        }

        const int before = written();
        together([&] {
            for (int minutes = 12; minutes <= 30; ++minutes)
                commit(minutes);
        });
        QTRY_COMPARE(written(), before + 19);
        QCOMPARE(stored(AutoLogOut::kDelayKey), 30 * 60);
        QCOMPARE(stored(AutoLogOut::kRememberedKey), 30 * 60);
        QCOMPARE(field->property("text").toString(), u"30"_qs);
        QCOMPARE(f.machine.platform().prompts().promptsBegun(), 1);
    }

    // The token-removal switch turned on and off at once: both hosts' values end off.
    void tokenSavesAreStoredInTheOrderMade()
    {
        SheetFixture f([](Simulated::SimulatedPlatform& p) {
            giveToken(p);
            QVERIFY(!p.authorizationDatabase().setShared(PreferencesLock::kRights, true));
        });
        Platform::administration().createSharedConfiguration(0, {u"system.preferences"_qs});
        DebugLines debug(lcSharedLog().categoryName());
        LogCapture log;
        const auto written = [&] { return log.messages().filter(u"SecureToken wrote: "_qs).size(); };
        const auto stored = [](const QString& host) {
            return Platform::defaults()
                .value(u"com.orvane.screensaver"_qs, u"tokenRemovalAction"_qs, Defaults::Scope{Defaults::kCurrentUser, host})
                .toLongLong();
        };
        QQuickItem* toggle = f.item(u"ScreenSaver_Toggle"_qs);
        QTRY_VERIFY(toggle->isEnabled());
        f.allow();
        QmlTestView::click(toggle);
        QTRY_COMPARE(written(), 1);
        QmlTestView::click(toggle);
        QTRY_COMPARE(written(), 2);
        for (int round = 0; round < 8; ++round) {
            const int before = written();
            together([&] {
                flip(toggle);
                flip(toggle);
            });
            QTRY_COMPARE(written(), before + 2);
            QVERIFY(!f.checked(u"ScreenSaver_Toggle"_qs));
            QCOMPARE(stored(Defaults::kCurrentHost), 0);
            QCOMPARE(stored(Defaults::kAnyHost), 0);
        }
        QCOMPARE(f.machine.platform().prompts().promptsBegun(), 1);
    }
};

QTEST_MAIN(TestAdvancedSheet)
#include "tst_AdvancedSheet.moc"
