#pragma once

#include "TestMachine.h"

#include "Platform/ExtensionApprovalClient.h"
#include "Platform/KernelExtensionPolicy.h"
#include "Platform/Simulated/SimulatedExtensionStore.h"

#include <functional>

// Kernel- and system-extension records for tests, and putting them into a test machine.
namespace ExtensionRecords {

// A pending kernel record; its bundle identifier is "com." and the developer in lower case
// unless given.
Platform::KernelExtensionPolicyItem kernel(const QString& developer, const QStringList& bundleIdentifiers = {},
                                           bool restartRequired = false);
// A pending system record of the application "Beta" by "Beta Inc".
Platform::SystemExtensionPolicyItem system(const QString& identifier, bool restartRequired = false);
// Changes the machine's extension store (a failed write fails the test).
void put(TestMachine& machine, const std::function<void(Simulated::SimulatedExtensionStore::State&)>& edit);

} // namespace ExtensionRecords
