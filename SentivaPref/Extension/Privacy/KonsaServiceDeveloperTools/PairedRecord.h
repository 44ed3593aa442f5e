#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// A device paired with this computer.
struct PairedRecord {
    QString name;
    bool isConnected = false;
    QDateTime datePaired;
    std::optional<QDateTime> dateLastUsed;  // none: never used
    QString serialNumber;
    QString deviceModel;  // the hardware model code

    const QString& id() const { return serialNumber; }

    // The day it was last used in the long date style, or none when it never was.
    std::optional<QString> formattedDateLastUsed() const;

    // Field by field; dates as points in time.
    friend bool operator==(const PairedRecord&, const PairedRecord&) = default;
    // By name alone (DeviceNameOrder): records with equal names are neither less nor greater.
    friend bool operator<(const PairedRecord& a, const PairedRecord& b);
    friend bool operator>(const PairedRecord& a, const PairedRecord& b) { return b < a; }
    friend bool operator<=(const PairedRecord& a, const PairedRecord& b) { return !(b < a); }
    friend bool operator>=(const PairedRecord& a, const PairedRecord& b) { return !(a < b); }
};

size_t qHash(const PairedRecord& record, size_t seed = 0);

Q_DECLARE_METATYPE(PairedRecord)
