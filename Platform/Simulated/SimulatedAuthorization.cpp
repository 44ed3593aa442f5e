/*
 * Holds a user name and the rights granted so far behind a mutex, and hands out copies that a
 * later grant does not alter.
 */
#include "SimulatedAuthorization.h"

namespace Simulated {

SimulatedAuthorization::SimulatedAuthorization(QString userName, QStringList rights)
    : m_userName(std::move(userName)), m_rights(std::move(rights))
{
}

QStringList SimulatedAuthorization::grantedRights() const
{
    QMutexLocker lock(&m_mutex);
    return m_rights;
}

QString SimulatedAuthorization::userName() const
{
    QMutexLocker lock(&m_mutex);
    return m_userName;
}

void SimulatedAuthorization::grant(const QString& userName, const QStringList& rights)
{
    QMutexLocker lock(&m_mutex);
    // Replaced even when no right is new, so the name is that of the latest grant.
    m_userName = userName;
    for (const QString& right : rights) {
        if (!m_rights.contains(right))
            m_rights.append(right);
    }
}

} // namespace Simulated
