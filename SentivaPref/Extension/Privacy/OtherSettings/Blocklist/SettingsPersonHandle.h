#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>

// One phone number, e-mail address or other address of a blocked person.
struct SettingsPersonHandle {
    // `other`: an address of a kind that is neither (shown as it is, like an e-mail address).
    enum class HandleType : std::uint8_t { phone = 0, email = 1, other = 2 };

    QString value;           // as the block list or the contact holds it
    QString formattedValue;  // what the page shows: a phone number formatted, else the value
    HandleType type = HandleType::phone;

    bool operator==(const SettingsPersonHandle&) const = default;
    // "<formatted value> (<type>)", for log lines.
    QString description() const;
};

inline size_t qHash(const SettingsPersonHandle& handle, size_t seed = 0)
{
    return qHashMulti(seed, handle.value, handle.formattedValue, std::uint8_t(handle.type));
}
