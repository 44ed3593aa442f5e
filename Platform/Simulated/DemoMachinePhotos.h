#pragma once

#include <QString>

namespace Simulated {
class SimulatedPlatform;
}

namespace Simulated::DemoMachine {

// The access-level consents in both record formats (photos, calendars, pasteboard) and the photo
// picker's log: an app that used the picker without a record, one with a record that used it too.
bool seedPhotosAndCalendars(SimulatedPlatform& platform, QString* error);

} // namespace Simulated::DemoMachine
