#include "SimulatedLocationService.h"

#include "Platform/SafeText.h"

namespace Simulated {

const QString SimulatedLocationService::kEnabledKey = QStringLiteral("Enabled");
const QString SimulatedLocationService::kClientsKey = QStringLiteral("Clients");
const QString SimulatedLocationService::kBundlePathKey = QStringLiteral("BundlePath");
const QString SimulatedLocationService::kEntityClassKey = QStringLiteral("EntityClass");
const QString SimulatedLocationService::kAuthorizedKey = QStringLiteral("Authorized");

SimulatedLocationService::SimulatedLocationService(const Machine& machine)
    : m_store(machine.locationFile(), StoreFile::Root::Dictionary, [](const QVariant& value) -> std::optional<QString> {
        const QVariantMap state = value.toMap();
        const auto clients = state.constFind(kClientsKey);
        if (clients != state.cend())
            return StoreFile::isDictionaryOfDictionaries(*clients, u"the client list"_qs);
        return std::nullopt;
    })
{
}

bool SimulatedLocationService::locationServicesEnabled() const
{
    const QVariant enabled = m_store.readOrEmpty().toMap().value(kEnabledKey);
    return !enabled.isValid() || enabled.toBool();
}

std::optional<QVariantMap> SimulatedLocationService::clients() const
{
    const QVariant clients = m_store.readOrEmpty().toMap().value(kClientsKey);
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

bool SimulatedLocationService::update(const std::function<bool(QVariantMap&, QString*)>& change, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_store.update(
        [&](QVariant& value, QString* reason) {
            QVariantMap state = value.toMap();
            if (!change(state, reason))
                return false;
            value = state;
            return true;
        },
        error);
}

bool SimulatedLocationService::setEnabled(bool enabled, QString* error)
{
    return update(
        [&](QVariantMap& state, QString*) {
            state.insert(kEnabledKey, enabled);
            return true;
        },
        error);
}

bool SimulatedLocationService::addClient(const QString& key, const QString& bundlePath, int entityClass, bool authorized,
                                         QString* error)
{
    using Platform::SafeText::isValidIdentifier;
    if (!isValidIdentifier(key, u"location client", error) || !isValidIdentifier(bundlePath, u"bundle path", error))
        return false;
    return update(
        [&](QVariantMap& state, QString*) {
            QVariantMap clients = state.value(kClientsKey).toMap();
            clients.insert(key, QVariantMap{{kBundlePathKey, bundlePath},
                                            {kEntityClassKey, qint64(entityClass)},
                                            {kAuthorizedKey, authorized}});
            state.insert(kClientsKey, clients);
            return true;
        },
        error);
}

bool SimulatedLocationService::removeClient(const QString& key, QString* error)
{
    return update(
        [&](QVariantMap& state, QString* reason) {
            QVariantMap clients = state.value(kClientsKey).toMap();
            if (clients.remove(key) == 0) {
                *reason = QStringLiteral("no location client %1").arg(key);
                return false;
            }
            state.insert(kClientsKey, clients);
            return true;
        },
        error);
}

std::optional<QVariantMap> SimulatedLocationService::state(QString* error) const
{
    const std::optional<QVariant> value = m_store.read(error);
    return value ? std::optional<QVariantMap>(value->toMap()) : std::nullopt;
}

} // namespace Simulated
