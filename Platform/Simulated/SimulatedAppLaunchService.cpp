#include "SimulatedAppLaunchService.h"

#include "SimulatedWorkspace.h"

#include <QUrl>

namespace Simulated {

SimulatedAppLaunchService::SimulatedAppLaunchService(std::shared_ptr<SimulatedWorkspace> workspace)
    : m_workspace(std::move(workspace))
{
}

std::optional<QStringList> SimulatedAppLaunchService::applicationURLs(const QString& bundleIdentifier) const
{
    if (m_failNextLookup.exchange(false))
        return std::nullopt;
    const QString path = bundleIdentifier.isEmpty() ? QString() : m_workspace->applicationPath(bundleIdentifier);
    if (path.isEmpty())
        return QStringList();
    return QStringList{QUrl::fromLocalFile(path).toString()};
}

} // namespace Simulated
