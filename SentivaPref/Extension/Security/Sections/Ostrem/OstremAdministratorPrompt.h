#pragma once

#include "Platform/DiskEncryptionService.h"

#include <QString>

#include <functional>
#include <optional>

class Ostrem;

// The administrator prompt both roads of the Ostrem model share: it asks PasswordManager over the
// model's window and keeps the answer as credentials while the follow-up runs. A prompt that
// ends without a user runs `cancelled`, puts the switch back to what is stored and ends the
// enable-users flow.
//
// GUI thread only; owned by the model.
class OstremAdministratorPrompt {
public:
    explicit OstremAdministratorPrompt(Ostrem& model) : m_model(model) {}
    ~OstremAdministratorPrompt();
    OstremAdministratorPrompt(const OstremAdministratorPrompt&) = delete;
    OstremAdministratorPrompt& operator=(const OstremAdministratorPrompt&) = delete;

    void authenticate(const QString& title, std::function<void()> followUp, std::function<void()> cancelled = {});
    // The administrator of the last prompt, while its follow-up runs.
    const std::optional<Platform::DiskEncryptionCredentials>& credentials() const { return m_cryptoUser; }

private:
    void forgetCredentials();

    Ostrem& m_model;
    std::optional<Platform::DiskEncryptionCredentials> m_cryptoUser;
};
