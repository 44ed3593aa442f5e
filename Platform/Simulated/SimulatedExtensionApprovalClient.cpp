/*
 * Lists the system extensions still waiting for approval and applies approvals, both through the
 * shared store. An update passes the store's gate first, then hands its records over as one edit.
 */
#include "SimulatedExtensionApprovalClient.h"

namespace Simulated {

namespace {

Platform::Error clientError(const QString& message)
{
    return {QString::fromLatin1(Platform::ExtensionApprovalClient::errorDomain),
            Platform::ExtensionApprovalClient::unavailable, message};
}

} // namespace

std::optional<QList<Platform::ExtensionApprovalRecord>> SimulatedExtensionApprovalClient::listPendingApprovalExtensions(
    std::optional<Platform::Error>* error) const
{
    QList<Platform::ExtensionApprovalRecord> pending;
    QString reason;
    const auto state = m_store->read(&reason);
    if (!state) {
        if (error)
            *error = clientError(reason);
        return pending;
    }
    for (const auto& item : state->system) {
        if (!item.enabled)
            pending.append(item);
    }
    return pending;
}

std::optional<Platform::Error> SimulatedExtensionApprovalClient::update(
    const QList<Platform::ExtensionApprovalRecord>& records)
{
    // The gate comes before the failure flag, so a test can still arm a failure while an update is
    // held.
    m_store->waitWhileHeld();
    if (m_failNextUpdate.exchange(false))
        return clientError(QStringLiteral("The system extensions could not be updated."));
    QString reason;
    const bool stored = m_store->change(
        [&records](SimulatedExtensionStore::State& state, QString*) {
            // Records without a match are passed over, so this edit has no reason to refuse; what
            // can fail is the locking, reading or writing around it.
            SimulatedExtensionStore::applyApprovals(state, records);
            return true;
        },
        &reason);
    if (!stored)
        return clientError(reason);
    return std::nullopt;
}

} // namespace Simulated
