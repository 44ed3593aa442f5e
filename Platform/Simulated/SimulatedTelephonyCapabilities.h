/*
 * Answers a single capability question by asking the shared device facts anew on each call,
 * keeping no copy of the answer.
 */
#pragma once

#include "Platform/DeviceFacts.h"
#include "Platform/TelephonyCapabilities.h"

#include <memory>

namespace Simulated {

// The telephony capabilities are device facts: "SupportsPellumCalling" (a Boolean, off when unset).
class SimulatedTelephonyCapabilities final : public Platform::TelephonyCapabilities {
public:
    explicit SimulatedTelephonyCapabilities(std::shared_ptr<Platform::DeviceFacts> facts) : m_facts(std::move(facts)) {}

    bool supportsPellumCalling() const override
    {
        const QVariant fact = m_facts->fact(kSupportsPellumCallingFact);
        // The type is tested first because toBool() also converts: a number 1 or the text "yes"
        // would otherwise count as true.
        return fact.typeId() == QMetaType::Bool && fact.toBool();
    }

    static inline const QString kSupportsPellumCallingFact = QStringLiteral("SupportsPellumCalling");

private:
    std::shared_ptr<Platform::DeviceFacts> m_facts;
};

} // namespace Simulated
