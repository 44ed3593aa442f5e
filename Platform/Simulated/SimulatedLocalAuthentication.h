#pragma once

#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"
#include "Platform/LocalAuthentication.h"

#include <QHash>
#include <QMutex>

namespace Simulated {

class SimulatedPolicyEvaluation;
class SimulatedPrompts;

// A context that checks passwords against the machine's directory, holds what its sheet's user
// typed until the sheet ends, and evaluates policies with the machine's prompts.
class SimulatedLocalAuthenticationContext final : public Platform::LocalAuthenticationContext {
public:
    SimulatedLocalAuthenticationContext(std::shared_ptr<Platform::DirectoryService> directory,
                                        std::shared_ptr<SimulatedPolicyEvaluation> evaluation);
    ~SimulatedLocalAuthenticationContext() override;

    void credential(CredentialType type, CredentialReply reply) override;
    void setUserID(uint userID) override;
    bool setCredential(const QByteArray& bytes, CredentialType type) override;
    void evaluatePolicy(Policy policy, const QString& localizedReason, QWindow* window, EvaluationReply reply) override;
    void invalidate() override;
    QByteArray externalizedContext() const override { return m_token; }

    // The sheet's side: what the user typed, and forgetting it.
    void setTyped(const QByteArray& typed);
    void forgetTyped();
    // After the sheet succeeded: the typed credential is handed out once more, then forgotten.
    void keepTypedForOneRead();

private:
    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<SimulatedPolicyEvaluation> m_evaluation;
    const QByteArray m_token;
    mutable QMutex m_mutex;
    QByteArray m_typed;
    bool m_typedForOneRead = false;
    std::optional<uint> m_userID;
};

// Password sheets shown with SimulatedPrompts; free-standing contexts over the directory; policy
// evaluation with free-standing prompts (see SimulatedPolicyEvaluation).
class SimulatedLocalAuthentication final : public Platform::LocalAuthentication {
public:
    SimulatedLocalAuthentication(std::shared_ptr<Platform::DirectoryService> directory,
                                 std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                                 std::shared_ptr<SimulatedPrompts> prompts);

    std::shared_ptr<Platform::PasswordSheet> createPasswordSheet() override;
    std::shared_ptr<Platform::LocalAuthenticationContext> createContext() override;
    std::shared_ptr<Platform::LocalAuthenticationContext> contextFromExternalized(const QByteArray& data) override;

    // Whether the context with that externalized form passed the policy (what a service that
    // takes an external context checks).
    bool hasPassed(const QByteArray& externalizedContext, Platform::LocalAuthenticationContext::Policy policy) const;

private:
    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<SimulatedPrompts> m_prompts;
    std::shared_ptr<SimulatedPolicyEvaluation> m_evaluation;
    // The contexts made here, by their externalized form.
    void remember(const std::shared_ptr<SimulatedLocalAuthenticationContext>& context);
    mutable QMutex m_contextsMutex;
    QHash<QByteArray, std::weak_ptr<SimulatedLocalAuthenticationContext>> m_contexts;
};

} // namespace Simulated
