#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// What a three-way privacy control says: ask the user, allow or deny.
enum class PrivacyStateValue : int { denied = 0, allowed = 1, ask = 2 };

// The value of a raw value; none for anything but 0, 1 and 2.
std::optional<PrivacyStateValue> privacyStateValueFromRaw(int raw);
// The case name ("denied", "allowed", "ask").
QString description(PrivacyStateValue value);

inline size_t qHash(PrivacyStateValue value, size_t seed = 0) noexcept { return ::qHash(int(value), seed); }
