#include "SimulatedSystemOverrides.h"

namespace Simulated {

SimulatedSystemOverrides::SimulatedSystemOverrides(const Machine& machine)
    : m_file(machine.path(QStringLiteral("overrides.plist")))
{
}

bool SimulatedSystemOverrides::isValidKey(const QString& key)
{
    return MachineStateFile::isPlainKey(key);
}

bool SimulatedSystemOverrides::overrideState(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant state = m_file.read().values.value(key);
    if (state.isValid() && state.typeId() != QMetaType::Bool) {
        m_file.reportDamagedEntry(key);
        return false;
    }
    return state.toBool();
}

bool SimulatedSystemOverrides::setOverride(const QString& key, bool on, QString* error)
{
    if (!isValidKey(key)) {
        if (error)
            *error = QStringLiteral("not an override key (letters, digits, '.', '-' and '_')");
        return false;
    }
    QMutexLocker lock(&m_mutex);
    return m_file.update([&](QVariantMap& values) { values.insert(key, on); }, error);
}

QMap<QString, bool> SimulatedSystemOverrides::overrides() const
{
    QMutexLocker lock(&m_mutex);
    QMap<QString, bool> states;
    const QVariantMap values = m_file.read().values;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (isValidKey(it.key()) && it.value().typeId() == QMetaType::Bool)
            states.insert(it.key(), it.value().toBool());
        else
            m_file.reportDamagedEntry(it.key());
    }
    return states;
}

} // namespace Simulated
