/*
 * Keeps two privacy-indicator settings in a property list and reads them from the file on each
 * query. One mutex guards the file and the test controls. A write through the platform interface
 * passes the hold, then the ignore check, then the store and the count; the machine tools' setters
 * go straight to the store.
 */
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

StateFile::Contents SimulatedWindowServer::read() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read();
}

int SimulatedWindowServer::privacyIndicatorSuppressionAllowed() const
{
    // The answer is an int, and stays non-zero when the stored value is.
    const qint64 allowed = read().integer(kSuppressionAllowedKey).value_or(0);
    // A plain cast could turn a non-zero value into 0: 4294967296 would, but is clamped to
    // 2147483647 here, and -3 becomes 1.
    return allowed == 0 ? 0 : int(std::clamp<qint64>(allowed, 1, std::numeric_limits<int>::max()));
}

bool SimulatedWindowServer::suppressPrivacyIndicatorOnExternalDisplays() const
{
    return read().boolean(kSuppressKey).value_or(false);
}

bool SimulatedWindowServer::setSuppressPrivacyIndicatorOnExternalDisplays(bool suppress)
{
    {
        QMutexLocker lock(&m_mutex);
        // Taking the flag makes this the one held write; later ones pass.
        if (std::exchange(m_holdNext, false)) {
            m_waiting = true;
            // The wait frees the mutex, so others can read or release meanwhile; the loop covers
            // spurious wake-ups.
            while (m_holding)
                m_released.wait(&m_mutex);
            m_waiting = false;
        }
        // Checked after the hold, so an ignore requested while a write waits can still apply to
        // it. An ignored write is not counted.
        if (std::exchange(m_ignoreNextWrite, false))
            return true;
    }
    // Outside the lock, because store() takes the same mutex.
    const bool stored = setSuppressed(suppress);
    QMutexLocker lock(&m_mutex);
    ++m_stored;
    return stored;
}

bool SimulatedWindowServer::setSuppressionAllowed(bool allowed, QString* error)
{
    return store(kSuppressionAllowedKey, qint64(allowed ? 1 : 0), error);
}

bool SimulatedWindowServer::setSuppressed(bool suppress, QString* error)
{
    return store(kSuppressKey, suppress, error);
}

bool SimulatedWindowServer::store(const QString& key, const QVariant& value, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        values.insert(key, value);
        return true;
    }),
                     error);
}

void SimulatedWindowServer::ignoreNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_ignoreNextWrite = true;
}

void SimulatedWindowServer::holdNextWrite()
{
    QMutexLocker lock(&m_mutex);
    m_holdNext = true;
    m_holding = true;
}

void SimulatedWindowServer::releaseHeldWrite()
{
    QMutexLocker lock(&m_mutex);
    // Also cancels a hold that no write has met yet.
    m_holdNext = false;
    m_holding = false;
    m_released.wakeAll();
}

bool SimulatedWindowServer::heldWriteWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

int SimulatedWindowServer::writesStored() const
{
    QMutexLocker lock(&m_mutex);
    return m_stored;
}

} // namespace Simulated
