/*
 * Converts between the three-way state and its raw number or case name.
 */
#include "PrivacyStateValue.h"

std::optional<PrivacyStateValue> privacyStateValueFromRaw(int raw)
{
    switch (raw) {
    case int(PrivacyStateValue::denied):
        return PrivacyStateValue::denied;
    case int(PrivacyStateValue::allowed):
        return PrivacyStateValue::allowed;
    case int(PrivacyStateValue::ask):
        return PrivacyStateValue::ask;
    // Raw numbers can come from outside the enum, so 3 or -1 gives no value instead of an invalid
    // state.
    default:
        return std::nullopt;
    }
}

QString description(PrivacyStateValue value)
{
    switch (value) {
    case PrivacyStateValue::denied:
        return QStringLiteral("denied");
    case PrivacyStateValue::allowed:
        return QStringLiteral("allowed");
    case PrivacyStateValue::ask:
        return QStringLiteral("ask");
    }
    // Reached only by a value cast from outside the enum.
    return {};
}
