/*
 * Reads and writes one optional number of seconds in the key bag's state file, going back to the
 * file on each call.
 */
#include "SimulatedKeyBag.h"

namespace Simulated {

const QString SimulatedKeyBag::kGracePeriodKey = QStringLiteral("GracePeriod");

std::optional<QVariantMap> SimulatedKeyBag::gracePeriod() const
{
    const std::optional<qint64> seconds = m_file.read().integer(kGracePeriodKey);
    // Tests for presence, not for zero: a stored 0 still gives a map holding 0.
    if (!seconds)
        return std::nullopt;
    return QVariantMap{{kGracePeriodKey, *seconds}};
}

std::optional<QString> SimulatedKeyBag::setGracePeriod(std::optional<qint64> seconds)
{
    return m_file.update([&](QVariantMap& values) {
        if (seconds)
            values.insert(kGracePeriodKey, *seconds);
        else
            values.remove(kGracePeriodKey);
        return true;
    });
}

} // namespace Simulated
