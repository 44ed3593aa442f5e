#pragma once

#include "Platform/DeviceFacts.h"
#include "Platform/DirectoryService.h"
#include "Platform/LocalAuthentication.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <memory>

class QWindow;

namespace Simulated {

class SimulatedPrompts;

// Evaluates local-authentication policies with a password prompt over the window that asks (or a
// free-standing one, for an evaluation that names none), and remembers
// which policies each context passed, by the context's externalized form, so that other services
// can check it.
//
// The device owner (deviceOwnerAuthentication) is the user named by the device fact
// "ConsoleUser": the prompt asks for that user's password only. administratorAuthentication asks
// for the name and password of any administrator. A wrong password lets the user try again.
class SimulatedPolicyEvaluation final : public std::enable_shared_from_this<SimulatedPolicyEvaluation> {
public:
    using Policy = Platform::LocalAuthenticationContext::Policy;

    SimulatedPolicyEvaluation(std::shared_ptr<Platform::DirectoryService> directory,
                              std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                              std::weak_ptr<SimulatedPrompts> prompts);

    // A fresh externalized form for a new context: random, never reused.
    static QByteArray newToken();

    // Evaluates the policy for the context with that token, prompting over the window (none: a
    // free-standing prompt). The reply runs once, on the prompts' thread, never before this
    // returns.
    void evaluate(const QByteArray& token, Policy policy, const QString& localizedReason, QWindow* window,
                  Platform::LocalAuthenticationContext::EvaluationReply reply);
    // Whether the context with that externalized form passed the policy.
    bool hasPassed(const QByteArray& token, Policy policy) const;
    // The context is gone: its passes go with it.
    void forget(const QByteArray& token);
    // Takes away the prompt of the context's evaluation, answered as the user's cancel.
    void withdraw(const QByteArray& token);

private:
    void ask(const QByteArray& token, Policy policy, const QString& localizedReason, const QPointer<QWindow>& window,
             bool namedWindow, Platform::LocalAuthenticationContext::EvaluationReply reply);
    void pass(const QByteArray& token, Policy policy);

    std::shared_ptr<Platform::DirectoryService> m_directory;
    std::shared_ptr<Platform::DeviceFacts> m_deviceFacts;
    std::weak_ptr<SimulatedPrompts> m_prompts;
    mutable QMutex m_mutex;
    QHash<QByteArray, QSet<int>> m_passed;
};

} // namespace Simulated
