/*
 * Turns the name, the active flag and completion into at most one held token, which update() takes
 * or drops.
 */
#include "PendingLoad.h"

namespace {

PendingLoad::Tracker& installedTracker()
{
    static PendingLoad::Tracker installed;
    return installed;
}

} // namespace

void PendingLoad::setTracker(Tracker tracker)
{
    installedTracker() = std::move(tracker);
}

void PendingLoad::setWhat(const QString& what)
{
    if (m_what == what)
        return;
    m_what = what;
    m_token.reset();  // held again under the new name
    update();
    emit whatChanged();
}

void PendingLoad::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
    emit activeChanged();
}

void PendingLoad::componentComplete()
{
    m_complete = true;
    update();
}

void PendingLoad::update()
{
    // Waits until QML has set the initial properties; otherwise the default active state could
    // begin a load under an empty name.
    if (!m_complete)
        return;
    if (!m_active)
        m_token.reset();
    else if (!m_token && installedTracker())
        m_token = installedTracker()(m_what);
}
