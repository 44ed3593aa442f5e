#include "SimulatedWindowServer.h"

#include <algorithm>
#include <limits>

namespace Simulated {

const QString SimulatedWindowServer::kSuppressionAllowedKey = QStringLiteral("PrivacyIndicatorSuppressionAllowed");
const QString SimulatedWindowServer::kSuppressKey = QStringLiteral("SuppressPrivacyIndicatorOnExternalDisplays");

SimulatedWindowServer::SimulatedWindowServer(const Machine& machine)
    : m_file(machine.path(QStringLiteral("windowserver.plist")))
{
}

QVariant SimulatedWindowServer::value(const QString& key, QMetaType::Type type) const
{
    const QVariant stored = m_file.read().values.value(key);
    if (!stored.isValid())
        return {};
    if (stored.typeId() != type) {
        m_file.reportDamagedEntry(key);
        return {};
    }
    return stored;
}

int SimulatedWindowServer::privacyIndicatorSuppressionAllowed() const
{
    QMutexLocker lock(&m_mutex);
    // Property lists keep integers as 64 bits; the answer is an int, and stays non-zero when the value is.
    const qint64 allowed = value(kSuppressionAllowedKey, QMetaType::LongLong).toLongLong();
    return allowed == 0 ? 0 : int(std::clamp<qint64>(allowed, 1, std::numeric_limits<int>::max()));
}

bool SimulatedWindowServer::suppressPrivacyIndicatorOnExternalDisplays() const
{
    QMutexLocker lock(&m_mutex);
    return value(kSuppressKey, QMetaType::Bool).toBool();
}

bool SimulatedWindowServer::setSuppressPrivacyIndicatorOnExternalDisplays(bool suppress)
{
    {
        QMutexLocker lock(&m_mutex);
        if (std::exchange(m_ignoreNextWrite, false))
            return true;
    }
    return setSuppressed(suppress);
}

bool SimulatedWindowServer::setSuppressionAllowed(bool allowed, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_file.update([allowed](QVariantMap& values) { values.insert(kSuppressionAllowedKey, qint64(allowed ? 1 : 0)); },
                         error);
}

bool SimulatedWindowServer::setSuppressed(bool suppress, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_file.update([suppress](QVariantMap& values) { values.insert(kSuppressKey, suppress); }, error);
}

void SimulatedWindowServer::ignoreNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_ignoreNextWrite = true;
}

} // namespace Simulated
