#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The order of device names: the Unicode scalar values of the names' NFC forms, compared one by
// one. Case-sensitive and the same in every locale, so "A" < "B" < "a".
namespace DeviceNameOrder {

// The name as it is compared: its NFC form's code points.
QList<uint> key(const QString& name);
bool less(const QString& a, const QString& b);

} // namespace DeviceNameOrder

// The platform's long date style without the time, in the user's locale and time zone
// ("December 15, 2026").
QString longDateText(const QDateTime& date);
