/*
 * Keeps recovery keys as a list of dictionaries in one state file, looked up by the pair of volume
 * identifier and serial number. Saving and removing each run one locked update that takes out the
 * entries of that pair; saving then appends the new one. Lookup reads the file afresh, so no key
 * is held in memory between calls.
 */
#include "SimulatedRecoveryKeyStore.h"

#include "StoredValue.h"

namespace Simulated {

namespace {
const QString kKeys = QStringLiteral("Keys");
const QString kVolumeID = QStringLiteral("VolumeID");
const QString kSerial = QStringLiteral("SerialNumber");
const QString kName = QStringLiteral("Name");
const QString kKey = QStringLiteral("Key");

bool matches(const QVariant& entry, const QString& volumeID, const QString& serialNumber)
{
    // Only texts match: an entry of another kind matches nothing.
    const QVariantMap map = entry.typeId() == QMetaType::QVariantMap ? entry.toMap() : QVariantMap();
    // A missing or non-text value gives nullopt, which equals no string. An entry without a serial
    // number therefore doesn't match even when the serial number asked for is empty.
    const auto text = [&](const QString& key) {
        const QVariant value = map.value(key);
        return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
    };
    return text(kVolumeID) == volumeID && text(kSerial) == serialNumber;
}
} // namespace

bool SimulatedRecoveryKeyStore::save(const QString& volumeID, const QString& serialNumber, const QString& displayName,
                                     const QString& key, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        QVariantList keys = values.value(kKeys).toList();
        // Dropping the old entry first keeps one entry per pair: saving the same pair twice leaves
        // the second name and key, at the end of the list.
        keys.removeIf([&](const QVariant& entry) { return matches(entry, volumeID, serialNumber); });
        keys.append(QVariantMap{{kVolumeID, volumeID}, {kSerial, serialNumber}, {kName, displayName}, {kKey, key}});
        values.insert(kKeys, keys);
        return true;
    }),
                     error);
}

std::optional<QString> SimulatedRecoveryKeyStore::key(const QString& volumeID, const QString& serialNumber) const
{
    // A file without a list counts as an empty one, so the caller gets the same nullopt as for an
    // unknown pair.
    for (const QVariant& entry : m_file.read().list(kKeys).value_or(QVariantList())) {
        if (matches(entry, volumeID, serialNumber))
            return StoredValue::text(entry.toMap().value(kKey), m_file.path(), kKey);  // a dictionary: matches() checked
    }
    return std::nullopt;
}

bool SimulatedRecoveryKeyStore::remove(const QString& volumeID, const QString& serialNumber, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        QVariantList keys = values.value(kKeys).toList();
        // Removing a pair that isn't there is no failure: the list goes back as it was.
        keys.removeIf([&](const QVariant& entry) { return matches(entry, volumeID, serialNumber); });
        values.insert(kKeys, keys);
        return true;
    }),
                     error);
}

} // namespace Simulated
