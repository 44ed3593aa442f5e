#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/PrivacyDisclosure.h"

#include <QMutex>
#include <QSet>

#include <memory>

namespace Simulated {

class SimulatedActionLog;

// Records the disclosure it would present ("present privacy disclosure ID,ID") instead of
// showing a page. Knows the disclosures of a built-in table; the link for several identifiers
// exists when it knows each of them, and takes the button title of the first.
class SENTIVA_SIMULATED_EXPORT SimulatedPrivacyDisclosure final : public Platform::PrivacyDisclosure {
public:
    explicit SimulatedPrivacyDisclosure(std::shared_ptr<SimulatedActionLog> actions) : m_actions(std::move(actions)) {}
    std::unique_ptr<Platform::PrivacyDisclosurePresenter> unifiedPresenter(const QStringList& identifiers) override;
    std::optional<QString> linkButtonTitle(const QStringList& identifiers) const override;

    // Test control: the platform no longer has the disclosure with that identifier.
    void withdraw(const QString& identifier);

private:
    std::shared_ptr<SimulatedActionLog> m_actions;
    mutable QMutex m_mutex;
    QSet<QString> m_withdrawn;
};

} // namespace Simulated
