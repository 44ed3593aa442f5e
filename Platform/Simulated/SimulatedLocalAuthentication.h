#pragma once

#include "Platform/DirectoryService.h"
#include "Platform/LocalAuthentication.h"

#include <QMutex>

namespace Simulated {

class SimulatedPrompts;

// A context that checks passwords against the machine's directory, and holds what its sheet's
// user typed until the sheet ends.
class SimulatedLocalAuthenticationContext final : public Platform::LocalAuthenticationContext {
public:
    explicit SimulatedLocalAuthenticationContext(std::shared_ptr<Platform::DirectoryService> directory)
        : m_directory(std::move(directory))
    {
    }
    ~SimulatedLocalAuthenticationContext() override;

    void credential(CredentialType type, CredentialReply reply) override;
    void setUserID(uint userID) override;
    bool setCredential(const QByteArray& bytes, CredentialType type) override;

    // The sheet's side: what the user typed, and forgetting it.
    void setTyped(const QByteArray& typed);
    void forgetTyped();

private:
    std::shared_ptr<Platform::DirectoryService> m_directory;
    mutable QMutex m_mutex;
    QByteArray m_typed;
    std::optional<uint> m_userID;
};

// Password sheets shown with SimulatedPrompts; free-standing contexts over the directory.
class SimulatedLocalAuthentication final : public Platform::LocalAuthentication {
public:
    SimulatedLocalAuthentication(std::shared_ptr<Platform::DirectoryService> directory,
                                 std::shared_ptr<SimulatedPrompts> prompts)
        : m_directory(std::move(directory)), m_prompts(std::move(prompts))
    {
    }

    std::shared_ptr<Platform::PasswordSheet> createPasswordSheet() override;
    std::shared_ptr<Platform::LocalAuthenticationContext> createContext() override;

private:
    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<SimulatedPrompts> m_prompts;
};

} // namespace Simulated
