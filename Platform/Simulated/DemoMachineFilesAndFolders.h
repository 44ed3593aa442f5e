#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The demo machine's files and folders beyond the folder and full-disk records: two file-provider
// domains with grants towards one of them, and revocable bookmarks of two apps, one of which has
// no consent record at all.
bool seedFilesAndFolders(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
