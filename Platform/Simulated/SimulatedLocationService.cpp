#include "SimulatedLocationService.h"

#include "Platform/PropertyList.h"

#include <QFileInfo>

namespace Simulated {

const QString SimulatedLocationService::kEnabledKey = QStringLiteral("Enabled");
const QString SimulatedLocationService::kClientsKey = QStringLiteral("Clients");
const QString SimulatedLocationService::kBundlePathKey = QStringLiteral("BundlePath");
const QString SimulatedLocationService::kEntityClassKey = QStringLiteral("EntityClass");
const QString SimulatedLocationService::kAuthorizedKey = QStringLiteral("Authorized");

QVariantMap SimulatedLocationService::read() const
{
    return Platform::PropertyList::readFile(m_machine.locationFile()).toMap();
}

bool SimulatedLocationService::write(const QVariantMap& state)
{
    return Platform::PropertyList::writeFile(m_machine.locationFile(), state);
}

bool SimulatedLocationService::locationServicesEnabled() const
{
    QMutexLocker lock(&m_mutex);
    const QVariant enabled = read().value(kEnabledKey);
    return !enabled.isValid() || enabled.toBool();
}

std::optional<QVariantMap> SimulatedLocationService::clients() const
{
    QMutexLocker lock(&m_mutex);
    const QVariant clients = read().value(kClientsKey);
    if (clients.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return clients.toMap();
}

int SimulatedLocationService::primaryEntityClass(const QVariantMap& client) const
{
    bool ok = false;
    const int entityClass = client.value(kEntityClassKey).toInt(&ok);
    return ok ? entityClass : 0;
}

bool SimulatedLocationService::isAuthorized(const QVariantMap& client) const
{
    return client.value(kAuthorizedKey).toBool();
}

bool SimulatedLocationService::setEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    QVariantMap state = read();
    state.insert(kEnabledKey, enabled);
    return write(state);
}

bool SimulatedLocationService::addClient(const QString& key, const QString& bundlePath, int entityClass, bool authorized)
{
    QMutexLocker lock(&m_mutex);
    QVariantMap state = read();
    QVariantMap clients = state.value(kClientsKey).toMap();
    clients.insert(key, QVariantMap{{kBundlePathKey, bundlePath},
                                    {kEntityClassKey, qint64(entityClass)},
                                    {kAuthorizedKey, authorized}});
    state.insert(kClientsKey, clients);
    return write(state);
}

bool SimulatedLocationService::removeClient(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    QVariantMap state = read();
    QVariantMap clients = state.value(kClientsKey).toMap();
    if (clients.remove(key) == 0)
        return false;
    state.insert(kClientsKey, clients);
    return write(state);
}

} // namespace Simulated
