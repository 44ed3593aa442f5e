/*
 * Checks that the fact is a non-empty string before asking the directory, so a number or a missing
 * value never becomes a look-up.
 */
#include "ConsoleUser.h"

namespace Simulated {

std::optional<Platform::UserRecord> consoleUser(const Platform::DeviceFacts& facts,
                                                const Platform::DirectoryService& directory)
{
    const QVariant name = facts.fact(QString::fromLatin1(kConsoleUserFact));
    if (name.typeId() != QMetaType::QString || name.toString().isEmpty())
        return std::nullopt;
    return directory.user(name.toString());
}

} // namespace Simulated
