#pragma once

#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"

#include <optional>

namespace Simulated {

// The device fact that names the user signed in at the console (the device owner).
inline constexpr auto kConsoleUserFact = "ConsoleUser";

// The directory's user that the device fact "ConsoleUser" names; none without the fact or when
// the directory has no such user.
std::optional<Platform::UserRecord> consoleUser(const Platform::DeviceFacts& facts,
                                                const Platform::DirectoryService& directory);

} // namespace Simulated
