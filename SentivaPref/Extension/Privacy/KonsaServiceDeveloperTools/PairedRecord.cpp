#include "PairedRecord.h"

#include "DeviceNameOrder.h"

#include <QHashFunctions>

std::optional<QString> PairedRecord::formattedDateLastUsed() const
{
    if (!dateLastUsed)
        return std::nullopt;
    return longDateText(*dateLastUsed);
}

bool operator<(const PairedRecord& a, const PairedRecord& b)
{
    return DeviceNameOrder::less(a.name, b.name);
}

size_t qHash(const PairedRecord& record, size_t seed)
{
    size_t hash = qHashMulti(seed, record.name, record.isConnected, record.datePaired);
    // An absent date has a marker of its own, so that it never hashes like a present one.
    hash = record.dateLastUsed ? qHashMulti(hash, 1, *record.dateLastUsed) : qHashMulti(hash, 0);
    return qHashMulti(hash, record.serialNumber, record.deviceModel);
}
