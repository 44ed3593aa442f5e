#include "SimulatedPrivacyDisclosure.h"

#include "SimulatedActionLog.h"

#include <QPointer>
#include <QWindow>

namespace Simulated {

namespace {
class Presenter final : public Platform::PrivacyDisclosurePresenter {
public:
    Presenter(std::shared_ptr<SimulatedActionLog> actions, QStringList identifiers)
        : m_actions(std::move(actions)), m_identifiers(std::move(identifiers))
    {
    }
    void setPresentingWindow(QWindow* window) override { m_window = window; }
    void present() override
    {
        if (!m_window)
            return;
        m_actions->record(QStringLiteral("present privacy disclosure %1").arg(m_identifiers.join(QLatin1Char(','))));
    }

private:
    std::shared_ptr<SimulatedActionLog> m_actions;
    QStringList m_identifiers;
    QPointer<QWindow> m_window;
};
} // namespace

const QString SimulatedPrivacyDisclosure::kLinkButtonTitle = QStringLiteral("See how your data is managed…");

std::optional<QString> SimulatedPrivacyDisclosure::linkButtonTitle(const QStringList& identifiers) const
{
    if (identifiers.isEmpty())
        return std::nullopt;
    return kLinkButtonTitle;
}

std::unique_ptr<Platform::PrivacyDisclosurePresenter> SimulatedPrivacyDisclosure::unifiedPresenter(
    const QStringList& identifiers)
{
    return std::make_unique<Presenter>(m_actions, identifiers);
}

} // namespace Simulated
