/*
 * Orders offered devices by name alone, but hashes them on every field to agree with their
 * field-by-field equality.
 */
#include "PairableRecord.h"

#include "DeviceNameOrder.h"

#include <QHashFunctions>

bool operator<(const PairableRecord& a, const PairableRecord& b)
{
    return DeviceNameOrder::less(a.name, b.name);
}

size_t qHash(const PairableRecord& record, size_t seed)
{
    return qHashMulti(seed, record.name, record.deviceModel, record.serialNumber);
}
