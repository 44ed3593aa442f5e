/*
 * Answers policy questions from the shared extension store and writes approvals back to it.
 * Queries read the store anew each time, while update() passes its gates in order: a held store,
 * an armed failure, then the authentication rule, which is judged inside the store's change.
 */
#include "SimulatedKernelExtensionPolicy.h"

#include "SimulatedLocalAuthentication.h"

namespace Simulated {

namespace {

Platform::Error policyError(Platform::KernelExtensionPolicy::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::KernelExtensionPolicy::errorDomain), code, message};
}

} // namespace

std::optional<QList<Platform::KernelExtensionPolicyItem>> SimulatedKernelExtensionPolicy::pendingApprovals() const
{
    QList<Platform::KernelExtensionPolicyItem> pending;
    // When the store cannot be read, the answer is an empty list, not none.
    if (const auto state = m_store->read()) {
        for (const auto& item : state->kernel) {
            if (!item.allowed)
                pending.append(item);
        }
    }
    return pending;
}

SimulatedExtensionStore::PolicySettings SimulatedKernelExtensionPolicy::settings() const
{
    const auto state = m_store->read();
    return state ? state->policy : SimulatedExtensionStore::PolicySettings{};
}

std::optional<Platform::Error> SimulatedKernelExtensionPolicy::update(
    const QList<Platform::KernelExtensionPolicyItem>& items, const QByteArray& externalContext)
{
    m_store->waitWhileHeld();
    if (m_failNextUpdate.exchange(false))
        return policyError(updateFailed, QStringLiteral("The kernel-extension policy could not be updated."));
    QList<Platform::ExtensionApprovalRecord> records(items.cbegin(), items.cend());
    const bool authenticated = m_localAuthentication->hasPassed(
        externalContext, Platform::LocalAuthenticationContext::Policy::administratorAuthentication);
    bool refusedForAuthentication = false;
    QString reason;
    const bool stored = m_store->change(
        [&](SimulatedExtensionStore::State& state, QString*) {
            // Tested on the state being changed, not on an earlier settings() read, so the rule
            // and the approvals concern the same state. Returning false here leaves the approvals
            // unapplied.
            if (state.policy.updatesRequireAuthentication && !authenticated) {
                refusedForAuthentication = true;
                return false;
            }
            SimulatedExtensionStore::applyApprovals(state, records);
            return true;
        },
        &reason);
    // Checked before the general failure: the flag tells a refusal apart from a store that could
    // not be written, and the caller gets a different error code for each.
    if (refusedForAuthentication)
        return policyError(authenticationRequired, QStringLiteral("Updates of the kernel-extension policy require "
                                                                  "authentication."));
    if (!stored)
        return policyError(updateFailed, reason);
    return std::nullopt;
}

} // namespace Simulated
