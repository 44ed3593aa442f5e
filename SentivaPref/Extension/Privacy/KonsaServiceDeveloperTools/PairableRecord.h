#pragma once

#include <QMetaType>
#include <QString>

// A device offered for pairing.
struct PairableRecord {
    QString name;
    QString deviceModel;  // the hardware model code
    QString serialNumber;

    const QString& id() const { return serialNumber; }

    friend bool operator==(const PairableRecord&, const PairableRecord&) = default;
    // By name alone (DeviceNameOrder): records with equal names are neither less nor greater.
    friend bool operator<(const PairableRecord& a, const PairableRecord& b);
    friend bool operator>(const PairableRecord& a, const PairableRecord& b) { return b < a; }
    friend bool operator<=(const PairableRecord& a, const PairableRecord& b) { return !(b < a); }
    friend bool operator>=(const PairableRecord& a, const PairableRecord& b) { return !(a < b); }
};

size_t qHash(const PairableRecord& record, size_t seed = 0);

Q_DECLARE_METATYPE(PairableRecord)
