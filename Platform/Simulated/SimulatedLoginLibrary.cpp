/*
 * Turns both login calls into action-log entries; a password change first looks the user up in the
 * directory and returns noSuchStore, logging nothing, when there is no account.
 */
#include "SimulatedLoginLibrary.h"

#include "SimulatedDirectoryService.h"

namespace Simulated {

void SimulatedLoginLibrary::screenLockPreferencesChanged()
{
    m_actions->record(QStringLiteral("login: screen-lock preferences changed"));
}

int SimulatedLoginLibrary::changeLoginStorePassword(const QString& userName, QByteArrayView /*oldPassword*/,
                                                    QByteArrayView /*newPassword*/)
{
    const auto account = m_directory->account(userName);
    if (!account)
        return noSuchStore;
    // Logs the name from the directory's record, not the caller's text; neither password is read.
    m_actions->record(QStringLiteral("login: password store of %1 changed").arg(account->record.name));
    return success;
}

} // namespace Simulated
