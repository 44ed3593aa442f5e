/*
 * Builds extension policy records with fixed or derived names and writes edits into a test
 * machine's extension store. The builders only return values; a record reaches the machine when
 * the edit given to put adds it to the state.
 */
#include "ExtensionRecords.h"

#include <QTest>

namespace ExtensionRecords {

Platform::KernelExtensionPolicyItem kernel(const QString& developer, const QStringList& bundleIdentifiers,
                                           bool restartRequired)
{
    Platform::KernelExtensionPolicyItem item;
    item.developerName = developer;
    // For example, developer "Acme" without identifiers gets "com.acme".
    item.bundleIdentifiers =
        bundleIdentifiers.isEmpty() ? QStringList{QStringLiteral("com.") + developer.toLower()} : bundleIdentifiers;
    item.restartRequired = restartRequired;
    return item;
}

Platform::SystemExtensionPolicyItem system(const QString& identifier, bool restartRequired)
{
    Platform::SystemExtensionPolicyItem item;
    item.identifier = identifier;
    item.applicationName = QStringLiteral("Beta");
    item.developerName = QStringLiteral("Beta Inc");
    item.restartRequired = restartRequired;
    return item;
}

void put(TestMachine& machine, const std::function<void(Simulated::SimulatedExtensionStore::State&)>& edit)
{
    QString error;
    const bool stored = machine.platform().extensionStore().change(
        [&](Simulated::SimulatedExtensionStore::State& state, QString*) {
            edit(state);
            return true;
        },
        &error);
    // A failure is recorded with the store's error text, but only put returns early; the calling
    // test runs on.
    QVERIFY2(stored, qPrintable(error));
}

} // namespace ExtensionRecords
