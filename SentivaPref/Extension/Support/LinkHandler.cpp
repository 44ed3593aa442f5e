#include "LinkHandler.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QGuiApplication>
#include <QPalette>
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
        const auto* handler = qobject_cast<LinkHandler*>(qmlAttachedPropertiesObject<LinkHandler>(item, false));
        if (handler && handler->m_target) {
            QMetaObject::invokeMethod(handler->m_target, "openLink", Q_ARG(QString, link));
            return;
        }
    }
    Platform::workspace().openUrl(link);
}

void LinkHandler::useLinkColour(const QColor& colour) const
{
    QPalette palette = QGuiApplication::palette();
    if (palette.color(QPalette::Active, QPalette::Link) == colour
        && palette.color(QPalette::Inactive, QPalette::Link) == colour)
        return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Link, colour);
        palette.setColor(group, QPalette::LinkVisited, colour);
    }
    QGuiApplication::setPalette(palette);
}
