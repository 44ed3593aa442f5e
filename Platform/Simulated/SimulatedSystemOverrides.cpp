/*
 * Keeps named on/off switches in one state file, with a mutex held around each read or update.
 * Lookups and the full listing both go through read(), which returns the contents by value, so
 * they work on them after the lock is released.
 */
#include "SimulatedSystemOverrides.h"

#include <QRegularExpression>

namespace Simulated {

SimulatedSystemOverrides::SimulatedSystemOverrides(const Machine& machine)
    : m_file(machine.path(QStringLiteral("overrides.plist")))
{
}

bool SimulatedSystemOverrides::isValidKey(const QString& key)
{
    // At least one character is required, so an empty key is refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,255}$"));
    return plain.match(key).hasMatch();
}

StateFile::Contents SimulatedSystemOverrides::read() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read();
}

bool SimulatedSystemOverrides::overrideState(const QString& key) const
{
    // The key is not checked here; a malformed one is simply looked up.
    return read().boolean(key).value_or(false);
}

bool SimulatedSystemOverrides::setOverride(const QString& key, bool on, QString* error)
{
    if (!isValidKey(key)) {
        if (error)
            *error = QStringLiteral("not an override key (letters, digits, '.', '-' and '_')");
        return false;
    }
    // Taken only after the key has passed, so a refused key never touches the file.
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        values.insert(key, on);
        return true;
    }),
                     error);
}

QMap<QString, bool> SimulatedSystemOverrides::overrides() const
{
    const StateFile::Contents contents = read();
    QMap<QString, bool> states;
    for (auto it = contents.values.cbegin(); it != contents.values.cend(); ++it) {
        if (!isValidKey(it.key())) {
            // Not printed: it may hold anything, line breaks included.
            qCWarning(lcMachineState).noquote() << QStringLiteral("%1: an override with a malformed key is left out").arg(contents.path);
            continue;
        }
        // A value without a Boolean reading is left out of the list, while overrideState() reports
        // it as off.
        if (const std::optional<bool> on = contents.boolean(it.key()))
            states.insert(it.key(), *on);
    }
    return states;
}

} // namespace Simulated
