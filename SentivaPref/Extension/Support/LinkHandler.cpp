/*
 * Walks up the visual parents from the attachee and invokes openLink on the first target still
 * alive, falling back to the platform workspace.
 */
#include "LinkHandler.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QQmlEngine>
#include <QQuickItem>

void LinkHandler::setTarget(QObject* target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

void LinkHandler::open(const QString& link) const
{
    for (auto* item = qobject_cast<QQuickItem*>(parent()); item; item = item->parentItem()) {
        // Passing false only looks: items without a handler do not get one created.
        const auto* handler = qobject_cast<LinkHandler*>(qmlAttachedPropertiesObject<LinkHandler>(item, false));
        if (handler && handler->m_target) {
            QMetaObject::invokeMethod(handler->m_target, "openLink", Q_ARG(QString, link));
            return;
        }
    }
    Platform::workspace().openUrl(link);
}
