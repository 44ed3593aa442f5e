#pragma once

#include "Platform/PrivacyDisclosure.h"

#include <memory>

namespace Simulated {

class SimulatedActionLog;

// Records the disclosure it would present ("present privacy disclosure ID,ID") instead of
// showing a page. Every link's button has the same title of its own.
class SimulatedPrivacyDisclosure final : public Platform::PrivacyDisclosure {
public:
    explicit SimulatedPrivacyDisclosure(std::shared_ptr<SimulatedActionLog> actions) : m_actions(std::move(actions)) {}
    std::unique_ptr<Platform::PrivacyDisclosurePresenter> unifiedPresenter(const QStringList& identifiers) override;
    std::optional<QString> linkButtonTitle(const QStringList& identifiers) const override;

    static const QString kLinkButtonTitle;  // "See how your data is managed…"

private:
    std::shared_ptr<SimulatedActionLog> m_actions;
};

} // namespace Simulated
