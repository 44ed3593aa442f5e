/*
 * Answers from a property list which policy may be selected and whether overrides exist, reading
 * it again for each question so that an edit shows at once. Intents and overrides leave that file
 * alone: once past the checks, each becomes one entry in the action log. Both recording calls
 * share a single one-shot failure flag, so whichever comes first uses it up.
 */
#include "SimulatedExecutionPolicyService.h"

#include "Platform/ActionLog.h"

#include <QFileInfo>
#include <QUrl>

namespace Simulated {

const QString SimulatedExecutionPolicyService::kAnywhereSelectableKey = QStringLiteral("AnywhereSelectable");
const QString SimulatedExecutionPolicyService::kOffersOverridesKey = QStringLiteral("OffersOverrides");

namespace {

// Returns false in every case, so a caller can fill the error and leave in one return statement.
bool fail(Platform::Error* error, Platform::ExecutionPolicyService::ErrorCode code, const QString& message)
{
    if (error)
        *error = {QString::fromLatin1(Platform::ExecutionPolicyService::errorDomain), code, message};
    return false;
}

} // namespace

SimulatedExecutionPolicyService::SimulatedExecutionPolicyService(const Machine& machine,
                                                                 std::shared_ptr<Platform::ActionLog> actions)
    : m_file(machine.path(QStringLiteral("executionpolicy.plist"))), m_actions(std::move(actions))
{
}

bool SimulatedExecutionPolicyService::canSelectPolicy(int policy, Platform::Error* error) const
{
    // Only this policy depends on the file; another number, even an unknown one, is accepted
    // without reading it.
    if (policy != kAnywherePolicy)
        return true;
    // An unreadable policy offers nothing beyond the default choices.
    const StateFile::Contents contents = m_file.read();
    if (contents.error)
        return fail(error, refused, QStringLiteral("The execution policy cannot be read."));
    // A stored false leaves *error untouched, unlike the unreadable file above.
    return contents.boolean(kAnywhereSelectableKey).value_or(true);
}

bool SimulatedExecutionPolicyService::takeFailure(Platform::Error* error)
{
    QMutexLocker lock(&m_mutex);
    // Reads and clears the flag in one step, so one armed failure refuses one call and the next
    // goes through.
    if (!std::exchange(m_failNext, false))
        return false;
    fail(error, refused, QStringLiteral("The execution-policy service refused the request."));
    return true;
}

bool SimulatedExecutionPolicyService::addUserIntent(const QString& fileUrl, Platform::Error* error)
{
    if (takeFailure(error))
        return false;
    const QUrl url(fileUrl);
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        return fail(error, refused, QStringLiteral("There is no item at that location."));
    m_actions->record(QStringLiteral("record the user's intent to open %1").arg(url.toString(QUrl::FullyEncoded)));
    return true;
}

bool SimulatedExecutionPolicyService::offersTarvikOverrides() const
{
    return m_file.read().boolean(kOffersOverridesKey).value_or(true);
}

bool SimulatedExecutionPolicyService::addTarvikOverride(const QByteArray& persistentIdentifier, Platform::Error* error)
{
    // Tested before the armed failure is taken, so a service without overrides leaves that failure
    // for a later call.
    if (!offersTarvikOverrides())
        return fail(error, unsupported, QStringLiteral("This execution-policy service has no overrides."));
    if (takeFailure(error))
        return false;
    if (persistentIdentifier.isEmpty())
        return fail(error, refused, QStringLiteral("No item has an empty persistent identifier."));
    m_actions->record(QStringLiteral("add an override for the item %1").arg(QString::fromLatin1(persistentIdentifier.toHex())));
    return true;
}

bool SimulatedExecutionPolicyService::setAnywhereSelectable(bool selectable, QString* error)
{
    return succeeded(m_file.update([selectable](QVariantMap& values) {
        values.insert(kAnywhereSelectableKey, selectable);
        return true;
    }),
                     error);
}

bool SimulatedExecutionPolicyService::setOffersOverrides(bool offers, QString* error)
{
    return succeeded(m_file.update([offers](QVariantMap& values) {
        values.insert(kOffersOverridesKey, offers);
        return true;
    }),
                     error);
}

} // namespace Simulated
