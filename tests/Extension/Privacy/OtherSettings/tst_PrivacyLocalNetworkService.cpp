// The local-network service against the simulated store: which configuration is the user's, the
// rows and the count a configuration gives, switching a row (by signing identifier or by the
// rule's path), what a failed save, a missing configuration and a failed load leave, changes made
// from outside, and the page.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/OtherSettings/PrivacyLocalNetworkService.h"
#include "Support/PendingLoads.h"

#include "Platform/DirectoryService.h"
#include "Platform/NetworkConfigurationStore.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedNetworkConfigurationStore.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QFile>
#include <QLocale>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <memory>

using Platform::NetworkConfiguration;
using Platform::NetworkPathRule;

namespace {

const QString kName = u"com.orvane.preferences.networkprivacy"_qs;

NetworkPathRule rule(const QString& signingIdentifier, bool set, bool deny, std::optional<QString> path = std::nullopt)
{
    NetworkPathRule rule;
    if (!signingIdentifier.isEmpty())
        rule.signingIdentifier = signingIdentifier;
    rule.path = std::move(path);
    rule.multicastPreferenceSet = set;
    rule.denyMulticast = deny;
    return rule;
}
NetworkPathRule allowed(const QString& id) { return rule(id, true, false); }
NetworkPathRule denied(const QString& id) { return rule(id, true, true); }

NetworkConfiguration configuration(const QString& name, QList<NetworkPathRule> rules)
{
    return {name, Platform::NetworkPathController{std::move(rules)}};
}

// A machine with two users (the owner at the console), three apps, and the service over it.
struct Fixture {
    TestMachine machine;
    std::unique_ptr<PrivacyLocalNetworkService> service;
    QString ownerUUID;
    QString otherUUID;

    Fixture()
    {
        QString error;
        auto& directory = machine.platform().directory();
        directory.addUser(u"owner"_qs, {}, "pw-owner", true, &error);
        directory.addUser(u"other"_qs, {}, "pw-other", false, &error);
        ownerUUID = directory.user(u"owner"_qs)->uuid;
        otherUUID = directory.user(u"other"_qs)->uuid;
        machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs);
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            machine.platform().workspace().installApplication(u"com.example."_qs + QString::fromLatin1(name).toLower(),
                                                             QString::fromLatin1(name));
    }
    QString appPath(const QString& name) const { return MachineLayout::app(name, machine.path()); }

    bool store(const QList<NetworkConfiguration>& configurations)
    {
        QString error;
        return machine.platform().networkConfigurations().update(
            [&](QList<NetworkConfiguration>& stored, QString*) {
                stored = configurations;
                return true;
            },
            &error);
    }
    QList<NetworkConfiguration> stored()
    {
        QString error;
        return machine.platform().networkConfigurations().read(&error).value_or(QList<NetworkConfiguration>());
    }
    // Makes the service; true once its first load has ended.
    bool make()
    {
        service = std::make_unique<PrivacyLocalNetworkService>();
        return QTest::qWaitFor([] { return PendingLoads::shared().settled(); }, 10000);
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const ApplicationItem* row : service->appList())
            names.append(row->name() + (row->_enabled() ? u" on"_qs : u" off"_qs));
        return names;
    }
    ApplicationItem* row(const QString& name) const
    {
        for (ApplicationItem* row : service->appList())
            if (row->name() == name)
                return row;
        return nullptr;
    }
};

} // namespace

class TestPrivacyLocalNetworkService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void choosesTheUsersConfiguration_data()
    {
        QTest::addColumn<QStringList>("names");  // "owner" and "other" stand for the users' UUIDs
        QTest::addColumn<int>("chosen");          // -1: none
        QTest::newRow("exact name") << QStringList{u"unrelated"_qs, kName} << 1;
        QTest::newRow("the owner's before the exact name") << QStringList{kName + u".owner"_qs, kName} << 0;
        QTest::newRow("another user's is ignored") << QStringList{kName + u".other"_qs} << -1;
        QTest::newRow("whatever stands between") << QStringList{kName + u".other"_qs, kName + u"-x-y-owner"_qs} << 1;
        QTest::newRow("prefix alone") << QStringList{kName + u"."_qs} << -1;
    }
    // Each configuration allows a different app; the rows show which one was taken.
    void choosesTheUsersConfiguration()
    {
        QFETCH(QStringList, names);
        QFETCH(int, chosen);
        Fixture f;
        const QStringList apps{u"com.example.alpha"_qs, u"com.example.beta"_qs};
        QList<NetworkConfiguration> configurations;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString name = names.at(i);
            name.replace(u"owner"_qs, f.ownerUUID).replace(u"other"_qs, f.otherUUID);
            configurations.append(configuration(name, {allowed(apps.at(i))}));
        }
        QVERIFY(f.store(configurations));
        QVERIFY(f.make());
        if (chosen < 0) {
            QVERIFY(f.service->appList().isEmpty());
            QVERIFY(!f.service->labeledContent());
        } else {
            QCOMPARE(f.rowNames(), QStringList{(chosen == 0 ? u"Alpha"_qs : u"Beta"_qs) + u" on"_qs});
        }
    }

    // Without a console user only the exact name is the user's.
    void noUserTakesOnlyTheExactName()
    {
        Fixture f;
        QVERIFY(f.machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"nobody"_qs));
        QVERIFY(f.store({configuration(kName + u"."_qs + f.ownerUUID, {allowed(u"com.example.alpha"_qs)}),
                         configuration(kName, {allowed(u"com.example.beta"_qs)})}));
        QVERIFY(f.make());
        QCOMPARE(f.rowNames(), QStringList{u"Beta on"_qs});
    }

    // Rules without a decision give nothing; denied rules a row that is off and no count; an
    // allowed rule of an app that is not installed and has no path no row, but a count; a rule
    // without signing identifier its row through its path.
    void rowsAndCount()
    {
        Fixture f;
        LogCapture log;
        QVERIFY(f.store({configuration(kName, {rule(u"com.example.gamma"_qs, false, false), denied(u"com.example.beta"_qs),
                                               allowed(u"com.example.alpha"_qs), allowed(u"com.example.gone"_qs),
                                               rule({}, true, false, f.appPath(u"Gamma"_qs))})}));
        QVERIFY(f.make());
        QCOMPARE(f.rowNames(), (QStringList{u"Beta off"_qs, u"Alpha on"_qs, u"Gamma on"_qs}));
        QCOMPARE(f.service->labeledContent(), std::optional<QString>(u"3"_qs));
        QVERIFY(log.contains(u"Skipping com.example.gone"_qs, QtWarningMsg));
        const ApplicationItem* alpha = f.row(u"Alpha"_qs);
        QCOMPARE(alpha->path(), f.appPath(u"Alpha"_qs));
        QVERIFY(alpha->allowStandardUserToSetSystemService());
        QVERIFY(!alpha->isTriState());
    }

    // An empty rule list publishes the count 0; the count is grouped as the locale groups digits.
    void countText()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {})}));
        QVERIFY(f.make());
        QCOMPARE(f.service->labeledContent(), std::optional<QString>(u"0"_qs));
        QList<NetworkPathRule> many;
        for (int i = 0; i < 1234; ++i)
            many.append(rule({}, true, false, u"/Apps/Tool%1"_qs.arg(i)));
        QVERIFY(f.store({configuration(kName, many)}));
        f.machine.platform().systemCenter().pollJournal();
        QTRY_COMPARE(f.service->labeledContent(), std::optional<QString>(u"1,234"_qs));
    }

    void switchingSavesTheRule_data()
    {
        QTest::addColumn<bool>("bySigningIdentifier");
        QTest::newRow("signing identifier") << true;
        QTest::newRow("rule's path") << false;
    }
    // The switch rewrites its own rule, not the first rule without a signing identifier.
    void switchingSavesTheRule()
    {
        QFETCH(bool, bySigningIdentifier);
        Fixture f;
        const QList<NetworkPathRule> rules{rule({}, true, false, f.appPath(u"Beta"_qs)),
                                           bySigningIdentifier ? allowed(u"com.example.alpha"_qs)
                                                               : rule({}, true, false, f.appPath(u"Alpha"_qs))};
        QVERIFY(f.store({configuration(kName, rules)}));
        QVERIFY(f.make());
        ApplicationItem* alpha = f.row(u"Alpha"_qs);
        QVERIFY(alpha);
        alpha->setEnabled(false);
        QTRY_VERIFY(!alpha->processing());
        QTRY_COMPARE(f.stored().first().pathController->pathRules->at(1).denyMulticast, true);
        QCOMPARE(f.stored().first().pathController->pathRules->at(0), rules.at(0));
        QTRY_COMPARE(f.service->labeledContent(), std::optional<QString>(u"1"_qs));
        QCOMPARE(f.rowNames(), (QStringList{u"Beta on"_qs, u"Alpha off"_qs}));
    }

    // A failed save is logged, the configuration is read again and the switch goes back; the next
    // save does not carry the change that was not stored.
    void failedSave()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {allowed(u"com.example.alpha"_qs), allowed(u"com.example.beta"_qs)})}));
        QVERIFY(f.make());
        LogCapture log;
        f.machine.platform().networkConfigurations().failNextSave();
        ApplicationItem* alpha = f.row(u"Alpha"_qs);
        alpha->setEnabled(false);
        QTRY_VERIFY(!alpha->processing());
        QVERIFY(alpha->_enabled());
        QVERIFY(log.contains(u"Couldn't save network configurations: NetworkConfigurationStore (2): the configuration cannot be saved now"_qs,
                             QtCriticalMsg));
        f.row(u"Beta"_qs)->setEnabled(false);
        QTRY_COMPARE(f.stored().first().pathController->pathRules->at(1).denyMulticast, true);
        QVERIFY(!f.stored().first().pathController->pathRules->at(0).denyMulticast);
        QTRY_COMPARE(f.rowNames(), (QStringList{u"Alpha on"_qs, u"Beta off"_qs}));
    }

    // With the configuration gone the rows stay, and a switch goes back, said in the log.
    void switchWithoutConfiguration()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {allowed(u"com.example.alpha"_qs)})}));
        QVERIFY(f.make());
        QVERIFY(f.store({}));
        f.service->updateLocalNetworkConfigurations();  // finds nothing
        QVERIFY(QTest::qWaitFor([] { return PendingLoads::shared().settled(); }, 10000));
        LogCapture log;
        QCOMPARE(f.rowNames(), QStringList{u"Alpha on"_qs});
        f.row(u"Alpha"_qs)->setEnabled(false);
        QTRY_VERIFY(!f.row(u"Alpha"_qs)->processing());
        QVERIFY(f.row(u"Alpha"_qs)->_enabled());
        QVERIFY(f.stored().isEmpty());
        QVERIFY(log.contains(u"Local network access of com.example.alpha was not changed: there is no configuration to change"_qs,
                             QtWarningMsg));
    }

    // A file that cannot be read is a load error: logged, the rows kept.
    void failedLoadKeepsTheRows()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {allowed(u"com.example.alpha"_qs)})}));
        QVERIFY(f.make());
        LogCapture log;
        QFile file(f.machine.path() + u"/networkconfigurations.json"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("garbage");
        file.close();
        f.service->updateLocalNetworkConfigurations();
        const auto loadFailed = [&log] {
            const QStringList messages = log.messages();
            return std::any_of(messages.cbegin(), messages.cend(), [](const QString& message) {
                return message.startsWith(u"Couldn't load network configurations: "_qs);
            });
        };
        QTRY_VERIFY(loadFailed());
        QCOMPARE(f.rowNames(), QStringList{u"Alpha on"_qs});
        QCOMPARE(f.service->labeledContent(), std::optional<QString>(u"1"_qs));
    }

    // A rule changed from outside reaches the shown row; the row object stays.
    void outsideChange()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {allowed(u"com.example.alpha"_qs)})}));
        QVERIFY(f.make());
        ApplicationItem* alpha = f.row(u"Alpha"_qs);
        QCOMPARE(f.machine.dovractl({u"netconfig"_qs, u"rule"_qs, kName, u"--signing"_qs, u"com.example.alpha"_qs, u"deny"_qs}), 0);
        f.machine.platform().systemCenter().pollJournal();
        QTRY_VERIFY(!alpha->_enabled());
        QCOMPARE(f.row(u"Alpha"_qs), alpha);
        QCOMPARE(f.service->labeledContent(), std::optional<QString>(u"0"_qs));
    }

    // The service goes while its load and a change are under way: nothing is touched after.
    void serviceGoneBeforeItsAnswers()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {allowed(u"com.example.alpha"_qs)})}));
        f.service = std::make_unique<PrivacyLocalNetworkService>();
        f.service.reset();
        QVERIFY(f.store({configuration(kName, {denied(u"com.example.alpha"_qs)})}));
        f.machine.platform().systemCenter().pollJournal();
        QTest::qWait(100);
        QVERIFY(QTest::qWaitFor([] { return PendingLoads::shared().settled(); }, 5000));
    }

    // The page: the empty-list text, then the summary and a switch per app.
    void page()
    {
        Fixture f;
        QVERIFY(f.store({configuration(kName, {})}));
        QVERIFY(f.make());
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/OtherSettings/PrivacyLocalNetworkServiceView.qml"_qs,
                          {{u"model"_qs, QVariant::fromValue<QObject*>(f.service.get())}}));
        QQuickItem* empty = view.find(u"LocalNetworkEmptyText"_qs);
        QVERIFY(empty && empty->isVisible());
        QVERIFY(empty->width() <= 300);
        QVERIFY(!view.find(u"LocalNetworkAppList"_qs)->isVisible());

        QCOMPARE(f.machine.dovractl({u"netconfig"_qs, u"rule"_qs, kName, u"--signing"_qs, u"com.example.beta"_qs, u"deny"_qs}), 0);
        f.machine.platform().systemCenter().pollJournal();
        QTRY_VERIFY(view.find(u"Beta_Toggle"_qs));
        QVERIFY(!empty->isVisible());
        QVERIFY(view.find(u"LocalNetworkSummary"_qs)->isVisible());
        QQuickItem* toggle = view.find(u"Beta_Toggle"_qs);
        QVERIFY(!toggle->property("checked").toBool());
        QmlTestView::click(toggle);
        QTRY_VERIFY(f.stored().first().pathController->pathRules->first().denyMulticast == false);
        QTRY_VERIFY(view.find(u"Beta_Toggle"_qs)->property("checked").toBool());
    }
};

QTEST_MAIN(TestPrivacyLocalNetworkService)
#include "tst_PrivacyLocalNetworkService.moc"
