/*
 * Maps each flag to a key in a per-user dictionary of the state file. Reading and changing share
 * keyOf(), so a new flag needs its key there, and both hold the mutex while they use the file.
 */
#include "SimulatedUserAuthentication.h"
#include "StoredValue.h"

namespace Simulated {

namespace {

QString keyOf(SimulatedUserAuthentication::Flag flag)
{
    switch (flag) {
    case SimulatedUserAuthentication::Flag::tokenAuthentication:
        return QStringLiteral("TokenAuthentication");
    case SimulatedUserAuthentication::Flag::modernTokenAuthentication:
        return QStringLiteral("ModernTokenAuthentication");
    case SimulatedUserAuthentication::Flag::guest:
        return QStringLiteral("Guest");
    }
    return {};
}

} // namespace

SimulatedUserAuthentication::Flags SimulatedUserAuthentication::flags(const QString& userName) const
{
    QVariantMap entry;
    {
        // Only the file access is locked; the flags are then worked out from the local copy.
        QMutexLocker lock(&m_mutex);
        entry = m_file.read().dictionary(userName).value_or(QVariantMap());
    }
    const auto flag = [&](Flag which) {
        return StoredValue::boolean(entry.value(keyOf(which)), false, m_file.path(), userName + QLatin1Char('.') + keyOf(which));
    };
    return {flag(Flag::tokenAuthentication), flag(Flag::modernTokenAuthentication), flag(Flag::guest)};
}

std::optional<QString> SimulatedUserAuthentication::setFlag(const QString& userName, Flag flag, bool on)
{
    QMutexLocker lock(&m_mutex);
    return m_file.update([&](QVariantMap& values) {
        // The user's other flags are carried over in this copy. A user without an entry starts
        // from an empty map, so the entry is created with just this one flag.
        QVariantMap entry = values.value(userName).toMap();
        entry.insert(keyOf(flag), on);
        values.insert(userName, entry);
        return true;
    });
}

} // namespace Simulated
