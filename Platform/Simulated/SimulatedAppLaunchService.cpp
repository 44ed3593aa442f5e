/*
 * Answers where an application is installed, and pretends to open items by writing a line to the
 * action log. Lookups go through the workspace, while opening checks that the items and the
 * application exist on the local disk. Both calls first use up a one-shot failure that a test may
 * have set.
 */
#include "SimulatedAppLaunchService.h"

#include "Platform/ActionLog.h"
#include "SimulatedWorkspace.h"

#include <QFileInfo>
#include <QUrl>

namespace Simulated {

SimulatedAppLaunchService::SimulatedAppLaunchService(std::shared_ptr<SimulatedWorkspace> workspace,
                                                     std::shared_ptr<Platform::ActionLog> actions)
    : m_workspace(std::move(workspace)), m_actions(std::move(actions))
{
}

std::optional<QStringList> SimulatedAppLaunchService::applicationURLs(const QString& bundleIdentifier) const
{
    // The exchange clears the flag as it reads it, so one call fails even with several threads.
    // None means the lookup failed; an empty list means no application was found.
    if (m_failNextLookup.exchange(false))
        return std::nullopt;
    const QString path = bundleIdentifier.isEmpty() ? QString() : m_workspace->applicationPath(bundleIdentifier);
    if (path.isEmpty())
        return QStringList();
    return QStringList{QUrl::fromLocalFile(path).toString()};
}

namespace {

// The local path of a file URL to an existing item, or empty.
QString existingItem(const QString& fileUrl)
{
    const QUrl url(fileUrl);
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()) ? url.toLocalFile() : QString();
}

} // namespace

int SimulatedAppLaunchService::openWithSpecification(const Platform::LaunchSpecification& specification)
{
    // The value opened doubles as "no failure set".
    if (const int status = m_failNextOpen.exchange(opened); status != opened)
        return status;
    if (specification.itemURLs.isEmpty() && !specification.applicationURL)
        return launchFailed;  // nothing to open
    QStringList items;
    for (const QString& item : specification.itemURLs) {
        // One missing item refuses the whole request, and nothing is recorded.
        if (existingItem(item).isEmpty())
            return itemNotFound;
        items.append(QUrl(item).toString(QUrl::FullyEncoded));
    }
    QString application = QStringLiteral("the default application");
    if (specification.applicationURL) {
        if (existingItem(*specification.applicationURL).isEmpty())
            return applicationNotFound;
        application = QUrl(*specification.applicationURL).toString(QUrl::FullyEncoded);
    }
    // One arg call fills all three places. Chained calls would take the %3 of an encoded question
    // mark (%3F) in a URL for the third place.
    m_actions->record(QStringLiteral("open %1 with %2 (flags 0x%3)")
                          .arg(items.join(QStringLiteral(", ")), application, QString::number(specification.flags, 16)));
    return opened;
}

} // namespace Simulated
