/*
 * Decides whether a privacy link exists and what its button says, and logs a disclosure in place
 * of showing it. linkButtonTitle() checks the identifiers against a fixed table and against those
 * that withdraw() has marked, with the marks guarded by the mutex. Presenters from
 * unifiedPresenter() consult neither, and record something only after they were given a window
 * that still exists.
 */
#include "SimulatedPrivacyDisclosure.h"

#include "SimulatedActionLog.h"

#include <QHash>
#include <QPointer>
#include <QWindow>

namespace Simulated {

namespace {

// The disclosures the platform has, by identifier: the button title of each one's privacy flow.
const QHash<QString, QString>& disclosureTitles()
{
    // Built once, on first use, and not changed afterwards, so reading it needs no lock.
    static const QHash<QString, QString> titles{
        {QStringLiteral("com.orvane.onboarding.analyticsdevice"), QStringLiteral("About Dovra Analytics & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.analyticsnimbra"), QStringLiteral("About Nimbra Analytics & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.analyticsapp"), QStringLiteral("About App Analytics & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.improvevelnadictation"),
         QStringLiteral("About Improve Velna & Dictation & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.improveastvoice"),
         QStringLiteral("About Improve Assistive Voice Features & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.locationservices"), QStringLiteral("About Location Services & Privacy…")},
        {QStringLiteral("com.orvane.onboarding.advertising"), QStringLiteral("About Dovra Advertising & Privacy…")},
    };
    return titles;
}

class Presenter final : public Platform::PrivacyDisclosurePresenter {
public:
    Presenter(std::shared_ptr<SimulatedActionLog> actions, QStringList identifiers)
        : m_actions(std::move(actions)), m_identifiers(std::move(identifiers))
    {
    }
    void setPresentingWindow(QWindow* window) override { m_window = window; }
    void present() override
    {
        // The QPointer is also null when the window was destroyed after it was set.
        if (!m_window)
            return;
        // Identifiers "a" and "b" are recorded as "present privacy disclosure a,b".
        m_actions->record(QStringLiteral("present privacy disclosure %1").arg(m_identifiers.join(QLatin1Char(','))));
    }

private:
    std::shared_ptr<SimulatedActionLog> m_actions;
    QStringList m_identifiers;
    QPointer<QWindow> m_window;
};
} // namespace

std::unique_ptr<Platform::PrivacyDisclosurePresenter> SimulatedPrivacyDisclosure::unifiedPresenter(
    const QStringList& identifiers)
{
    // The presenter shares the action log and so may outlive this object.
    return std::make_unique<Presenter>(m_actions, identifiers);
}

std::optional<QString> SimulatedPrivacyDisclosure::linkButtonTitle(const QStringList& identifiers) const
{
    QMutexLocker lock(&m_mutex);
    // Also guards first() below, which needs a list that is not empty.
    if (identifiers.isEmpty())
        return std::nullopt;
    for (const QString& identifier : identifiers) {
        // One unknown or withdrawn identifier refuses the whole link, even when the first one has
        // a title.
        if (!disclosureTitles().contains(identifier) || m_withdrawn.contains(identifier))
            return std::nullopt;
    }
    return disclosureTitles().value(identifiers.first());
}

void SimulatedPrivacyDisclosure::withdraw(const QString& identifier)
{
    QMutexLocker lock(&m_mutex);
    m_withdrawn.insert(identifier);
}

} // namespace Simulated
