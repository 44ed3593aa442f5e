#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/KeyBag.h"

#include <optional>

namespace Simulated {

// The key bag's grace period in keybag.plist: { "GracePeriod": integer seconds }; without the
// key (or the file) the service has no grace period to give.
class SENTIVA_SIMULATED_EXPORT SimulatedKeyBag final : public Platform::KeyBag {
public:
    static const QString kGracePeriodKey;

    explicit SimulatedKeyBag(const Machine& machine) : m_file(machine.path(QStringLiteral("keybag.plist"))) {}

    std::optional<QVariantMap> gracePeriod() const override;
    // Sets (none: removes) the grace period; returns why it could not be stored, or none.
    std::optional<QString> setGracePeriod(std::optional<qint64> seconds);

private:
    StateFile m_file;
};

} // namespace Simulated
