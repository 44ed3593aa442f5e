// The wrapper of one pending extension record: identity, description, and the switch that writes
// through to the record.

#include "TestMachine.h"

#include "Security/Sections/Extensions/DefaultApplicationIcon.h"
#include "Security/Sections/Extensions/ExtensionWrapper.h"

#include <QSignalSpy>
#include <QTest>

using Kernel = Platform::KernelExtensionPolicyItem;
using System = Platform::SystemExtensionPolicyItem;

namespace {

// A path of nullopt means the record has no application path. The shared pointer lets a test keep
// its own handle on the record it wraps and read the flag there after using the switch.
std::shared_ptr<Kernel> kernel(const QString& developer, std::optional<QString> path, const QStringList& ids,
                               bool allowed = false)
{
    auto item = std::make_shared<Kernel>();
    item->developerName = developer;
    item->applicationPath = std::move(path);
    item->bundleIdentifiers = ids;
    item->allowed = allowed;
    return item;
}

std::shared_ptr<System> system(const QString& id, const QString& app, const QString& developer, bool enabled = false)
{
    auto item = std::make_shared<System>();
    item->identifier = id;
    item->applicationName = app;
    item->developerName = developer;
    item->enabled = enabled;
    return item;
}

} // namespace

class TestExtensionWrapper : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a record with the id and description worked out from its fields. A kernel id
    // is developer, path and bundle identifiers run together, the identifiers joined by colons:
    // "Acme" + "/Apps/A.app" + "com.a:com.b". The description leaves the path out and puts a slash
    // after the developer.
    void identityAndDescription_data()
    {
        QTest::addColumn<ExtensionWrapper::Record>("record");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("description");
        QTest::newRow("kernel") << ExtensionWrapper::Record(kernel(u"Acme"_qs, u"/Apps/A.app"_qs, {u"com.a"_qs, u"com.b"_qs}))
                                << u"Acme/Apps/A.appcom.a:com.b"_qs << u"Acme/com.a:com.b"_qs;
        QTest::newRow("kernel without path") << ExtensionWrapper::Record(kernel(u"Acme"_qs, std::nullopt, {u"com.a"_qs}))
                                             << u"Acmecom.a"_qs << u"Acme/com.a"_qs;
        // With no identifiers the id shrinks to the developer name, while the description keeps
        // its slash: "Acme/".
        QTest::newRow("kernel without bundle ids") << ExtensionWrapper::Record(kernel(u"Acme"_qs, std::nullopt, {}))
                                                   << u"Acme"_qs << u"Acme/"_qs;
        // A system record is identified by its identifier alone; application and developer name
        // appear just in the description.
        QTest::newRow("system") << ExtensionWrapper::Record(system(u"com.beta.filter"_qs, u"Beta"_qs, u"Beta Inc"_qs))
                                << u"com.beta.filter"_qs << u"Beta/Beta Inc"_qs;
        QTest::newRow("test record") << ExtensionWrapper::Record(std::make_shared<MockExtension>(u"Fake Extension 1"_qs))
                                     << u"Fake Extension 1"_qs << u"[MOCK] Fake Extension 1"_qs;
    }

    void identityAndDescription()
    {
        QFETCH(ExtensionWrapper::Record, record);
        QFETCH(QString, id);
        QFETCH(QString, description);
        ExtensionWrapper wrapper(record);
        QCOMPARE(wrapper.id(), id);
        QCOMPARE(wrapper.description(), description);
        // Equal developer, path and bundle identifiers: the same id.
        QCOMPARE(ExtensionWrapper(record).id(), id);
    }

    void switchWritesThroughAndAlwaysNotifies()
    {
        // The record starts allowed, so a wrapper that began with its switch off, or cleared the
        // flag on construction, would fail the first two checks.
        const auto record = kernel(u"Acme"_qs, std::nullopt, {u"com.a"_qs}, true);
        ExtensionWrapper wrapper(record);
        QVERIFY(wrapper.isOn());  // starts from the record, which keeps its flag
        QVERIFY(record->allowed);
        QSignalSpy changed(&wrapper, &ExtensionWrapper::isOnChanged);
        wrapper.setIsOn(false);
        QVERIFY(!record->allowed);
        // The switch is already off here. The signal still comes, which makes the count 2 rather
        // than 1.
        wrapper.setIsOn(false);
        QCOMPARE(changed.count(), 2);

        // A flag set on the record directly does not show in the switch.
        record->allowed = true;
        // The switch holds its own value, whereas extensionIsEnabled() reads the record, so the
        // two can differ once something else writes the record.
        QVERIFY(!wrapper.isOn());
        QVERIFY(wrapper.extensionIsEnabled());
        // The switch is off already but the record is allowed. A setter that returned early on an
        // equal value would leave the record allowed.
        wrapper.setIsOn(false);
        QVERIFY(!record->allowed);

        const auto mock = std::make_shared<MockExtension>(u"Fake"_qs);
        ExtensionWrapper mockWrapper(mock);
        mockWrapper.setIsOn(true);
        QVERIFY(mock->isEnabled());
    }

    // A kernel record in the client's list stays a kernel record: its allowed flag is the switch.
    void kernelRecordFromTheClientList()
    {
        // The record is built from the pointed-to value and the shared pointer is a temporary, so
        // the test has no handle of its own. It reads the flag back through the wrapper's
        // kernelExtension().
        const Platform::ExtensionApprovalRecord pending = *kernel(u"Acme"_qs, std::nullopt, {u"com.a"_qs});
        ExtensionWrapper wrapper(ExtensionWrapper::record(pending));
        QCOMPARE(wrapper.kind(), ExtensionWrapper::Kind::KernelExtension);
        wrapper.setIsOn(true);
        QVERIFY(wrapper.kernelExtension()->allowed);
        QCOMPARE(wrapper.description(), u"Acme/com.a"_qs);

        const Platform::ExtensionApprovalRecord pendingSystem = *system(u"com.s"_qs, u"S"_qs, u"D"_qs);
        ExtensionWrapper systemWrapper(ExtensionWrapper::record(pendingSystem));
        systemWrapper.setIsOn(true);
        QVERIFY(systemWrapper.systemExtension()->enabled);
    }

    void defaultIconIsMadeOnce()
    {
        TestMachine machine;
        const QImage& icon = defaultApplicationIcon();
        QVERIFY(!icon.isNull());
        // Addresses are compared, not pixels: an icon drawn anew on each call could have equal
        // pixels and still be another object.
        QCOMPARE(&defaultApplicationIcon(), &icon);
    }
};

QTEST_MAIN(TestExtensionWrapper)
#include "tst_ExtensionWrapper.moc"
