/*
 * Reads and writes two on/off settings in the preferences domain and lets a configuration profile
 * overrule them. The two authorized setters share write(), which checks the right, then the
 * profile, and only then stores; store() is the separate path that takes no authorization. The
 * mutex guards the failure flag and the write counter and is held across the storing itself.
 */
#include "SimulatedDiagnosticsSubmission.h"

#include "SimulatedDefaults.h"

namespace Simulated {

const QString SimulatedDiagnosticsSubmission::kDomain = QStringLiteral("com.orvane.SubmitDiagInfo");
const QString SimulatedDiagnosticsSubmission::kAutoSubmitKey = QStringLiteral("AutoSubmit");
const QString SimulatedDiagnosticsSubmission::kAppDeveloperSubmitKey = QStringLiteral("AppDeveloperSubmit");

namespace {
Platform::Error writerError(int code, const QString& message)
{
    return {QString::fromLatin1(Platform::DiagnosticsPreferenceWriter::errorDomain), code, message};
}
} // namespace

SimulatedDiagnosticsSubmission::SimulatedDiagnosticsSubmission(std::shared_ptr<SimulatedDefaults> defaults)
    : m_defaults(std::move(defaults))
{
}

bool SimulatedDiagnosticsSubmission::autoSubmitEnabled() const
{
    // Only a stored Boolean is asked for, and a missing one reads as off.
    return m_defaults->typedValue(kDomain, kAutoSubmitKey, StoredValue::Kind::Boolean).value_or(QVariant(false)).toBool();
}

bool SimulatedDiagnosticsSubmission::appDeveloperSubmissionEnabled() const
{
    return m_defaults->typedValue(kDomain, kAppDeveloperSubmitKey, StoredValue::Kind::Boolean).value_or(QVariant(false)).toBool();
}

std::optional<Platform::Error> SimulatedDiagnosticsSubmission::setAutoSubmit(bool enabled,
                                                                            const Platform::Authorization& authorization)
{
    return write(kAutoSubmitKey, enabled, authorization);
}

std::optional<Platform::Error> SimulatedDiagnosticsSubmission::setAppDeveloperSubmission(
    bool enabled, const Platform::Authorization& authorization)
{
    return write(kAppDeveloperSubmitKey, enabled, authorization);
}

std::optional<Platform::Error> SimulatedDiagnosticsSubmission::write(const QString& key, bool enabled,
                                                                    const Platform::Authorization& authorization)
{
    // The right is checked first, so a caller without it gets the same answer whether or not a
    // profile forces the key.
    if (!authorization.hasRight(QString::fromLatin1(requiredRight)))
        return writerError(notAuthorized, QStringLiteral("The authorization does not allow changing %1.").arg(key));
    QString reason;
    // There are three outcomes: no value means the profile's settings could not be determined,
    // true means the key is forced, and false lets the write go on. Treating no value as false
    // would write a key that may be managed.
    const std::optional<bool> forced = m_defaults->forced(kDomain, key, &reason);
    if (!forced)
        return writerError(notWritten, QStringLiteral("The preferences could not be saved: %1").arg(reason));
    if (*forced)
        return writerError(managed, QStringLiteral("%1 is set by a configuration profile.").arg(key));
    QMutexLocker lock(&m_mutex);
    // The exchange stands on the left so that the flag is used up first; when it was set, the
    // short circuit skips setValue() and nothing is stored.
    if (std::exchange(m_failNextWrite, false) || !m_defaults->setValue(kDomain, key, enabled))
        return writerError(notWritten, QStringLiteral("The preferences could not be saved."));
    // Reached only after a successful store, so refused and failed writes are not counted.
    ++m_writes;
    return std::nullopt;
}

bool SimulatedDiagnosticsSubmission::store(const QString& key, bool enabled, QString* error)
{
    QMutexLocker lock(&m_mutex);
    // The first operand tests whether the optional holds a value, not the bool inside it. A forced
    // key therefore passes and is stored, and only an undetermined one stops here. This path
    // neither uses up the failure flag nor adds to the write count.
    return m_defaults->forced(kDomain, key, error)
           && m_defaults->setScopedValue(kDomain, key, enabled, Platform::Defaults::Scope{}, error);
}

void SimulatedDiagnosticsSubmission::failNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_failNextWrite = true;
}

int SimulatedDiagnosticsSubmission::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

} // namespace Simulated
