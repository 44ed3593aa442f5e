/*
 * Builds application rows from a path and passes the system-facing work on to shared helpers. The
 * constructor without a display name looks it up and delegates to the other, so both store the
 * path unchanged as the row's identity. The quit step reads no row state: it goes from path to
 * bundle identifier to an optional prompt, which ends up in the alert queue.
 */
#include "ApplicationItem.h"

#include "Support/AlertManager.h"
#include "Support/AppIconProvider.h"
#include "Support/FSUtil.h"
#include "Support/Logging.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaWrites.h"

#include <QThreadPool>

ApplicationItem::ApplicationItem(const QString& path, bool isLocked, bool isHeader, const RowValues& values,
                                 QObject* parent)
    : ApplicationItem(path, FSUtil::displayName(path), isLocked, isHeader, values, parent)
{
}

ApplicationItem::ApplicationItem(const QString& path, const QString& displayName, bool isLocked, bool isHeader,
                                 const RowValues& values, QObject* parent)
    : PrivacyItem(displayName, AppIcon{path}, values, parent), m_path(path), m_isLocked(isLocked), m_isHeader(isHeader)
{
}

QUrl ApplicationItem::iconUrl(const QString& path)
{
    return AppIconProvider::url(path);
}

QUrl ApplicationItem::rowView()
{
    return Sentiva::viewUrl(QStringLiteral("Extension/Privacy/Framework/Rows/ApplicationItemView.qml"));
}

void ApplicationItem::quitRunningApplicationIfNeeded(const QString& path, bool enabled, const QString& locNameKey)
{
    qCInfo(lcSharedLog).noquote() << "enabled: " + QString::fromLatin1(enabled ? "true" : "false") + " for: " + path;
    const std::optional<QVariantMap> bundle = Platform::workspace().bundleInfo(path);
    // Without bundle info there is no identifier to look up, so the call ends with no prompt; an
    // empty identifier ends it the same way.
    if (!bundle)
        return;
    const QString bundleIdentifier = bundle->value(Platform::Bundle::kIdentifierKey).toString();
    if (bundleIdentifier.isEmpty())
        return;
    std::optional<AlertDescription> prompt =
        KonsaWrites::quitRunningApplication(bundleIdentifier, enabled, path, locNameKey);
    if (prompt)
        AlertManager::shared().enqueue(std::move(*prompt));  // reaches the queue on the GUI thread
}

void ApplicationItem::revealInFileBrowser() const
{
    // The lambda copies the path rather than `this`, so the row may be deleted before the pool
    // thread runs it.
    QThreadPool::globalInstance()->start([path = m_path] { Platform::workspace().revealInFileBrowser(path); });
}
