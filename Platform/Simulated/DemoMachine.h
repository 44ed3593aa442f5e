#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "PasswordHashes.h"

#include <QString>

#include <vector>

namespace Simulated::DemoMachine {

enum class Content { Demo, Empty, Large };

struct SeedOptions {
    Content content = Content::Demo;
    int largeAppCount = 0;  // with Content::Large
    // What the machine hashes passwords with, its demo users' among them.
    PasswordHashes::Cost passwordHashCost = PasswordHashes::Cost::Interactive;
};

// The built-in demo machine's applications: bundle identifier and name.
struct DemoApp {
    const char* bundleIdentifier;
    const char* name;
    bool running;
};
SENTIVA_SIMULATED_EXPORT const std::vector<DemoApp>& demoApps();

// The built-in demo machine's users. Their passwords come from ZEMVAR_DEMO_PASSWORD when it is
// set, or are made up at seeding time and printed once on standard error.
struct DemoUser {
    const char* name;
    const char* fullName;
    bool administrator;
};
const std::vector<DemoUser>& demoUsers();

// Creates a machine with the chosen content in a new or empty directory. Fails (with a reason)
// when the directory holds anything already, a machine or other files, or cannot be written.
SENTIVA_SIMULATED_EXPORT bool seed(const Machine& machine, const SeedOptions& options, QString* error);

} // namespace Simulated::DemoMachine
