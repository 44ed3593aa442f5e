#include "OstremAdministratorPrompt.h"

#include "Ostrem.h"

#include "Authentication/PasswordManager.h"
#include "Support/Logging.h"

#include "Platform/Secret.h"

#include <QPointer>

OstremAdministratorPrompt::~OstremAdministratorPrompt()
{
    forgetCredentials();
}

void OstremAdministratorPrompt::forgetCredentials()
{
    if (m_cryptoUser) {
        m_cryptoUser->wipe();
        m_cryptoUser.reset();
    }
}

void OstremAdministratorPrompt::authenticate(const QString& title, std::function<void()> followUp,
                                             std::function<void()> cancelled)
{
    QPointer<Ostrem> self(&m_model);
    // The answer comes at once (credentials the manager still holds) or later; this object lives
    // as long as the model.
    PasswordManager::shared().promptForPasswordInWindow(
        m_model.window(), title,
        [self, this, followUp = std::move(followUp), cancelled = std::move(cancelled)](
            std::optional<Platform::UserRecord> user, std::optional<QString> password) {
            if (!self || !user || !password || user->name.isEmpty()) {
                if (password)
                    Platform::wipe(*password);
                if (!self)
                    return;
                qCInfo(lcSharedLog).noquote() << "Authentication canceled";
                self->setEnableUsersInProgress(false);
                if (cancelled)
                    cancelled();
                self->setOstremToggleState(self->isOn());
                return;
            }
            forgetCredentials();
            // A copy of its own: wiping it must not touch the manager's user record.
            m_cryptoUser = Platform::DiskEncryptionCredentials{Platform::copySecret(user->name), std::move(*password)};
            followUp();
            if (self)
                forgetCredentials();
        });
}
