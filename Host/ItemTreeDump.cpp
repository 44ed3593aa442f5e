#include "ItemTreeDump.h"

#include <QAccessible>
#include <QJsonArray>
#include <QMetaEnum>
#include <QQuickItem>

namespace {

QVariant property(const QQuickItem* item, const char* name)
{
    return item->metaObject()->indexOfProperty(name) >= 0 ? item->property(name) : QVariant();
}

void collect(QQuickItem* item, QJsonArray& into)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    const QString accessibleName = accessible ? accessible->text(QAccessible::Name) : QString();
    const QString name = !item->objectName().isEmpty() ? item->objectName() : accessibleName;

    if (name.isEmpty()) {
        if (item->isVisible())
            for (QQuickItem* child : item->childItems())
                collect(child, into);
        return;
    }

    QJsonObject node;
    node[QStringLiteral("name")] = name;
    if (accessible)
        node[QStringLiteral("role")] =
            QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role()));
    QVariant text = property(item, "currentText");
    if (!text.isValid())
        text = property(item, "text");
    node[QStringLiteral("text")] = text.isValid() ? QJsonValue(text.toString()) : QJsonValue(accessibleName);
    const QVariant checked = property(item, "checked");
    node[QStringLiteral("checked")] = checked.isValid() ? QJsonValue(checked.toBool()) : QJsonValue();
    node[QStringLiteral("enabled")] = item->isEnabled();
    node[QStringLiteral("visible")] = item->isVisible();
    QJsonArray children;
    if (item->isVisible())
        for (QQuickItem* child : item->childItems())
            collect(child, children);
    node[QStringLiteral("children")] = children;
    into.append(node);
}

} // namespace

QJsonObject dumpItemTree(QQuickItem* root)
{
    QJsonArray items;
    if (root)
        for (QQuickItem* child : root->childItems())
            collect(child, items);
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("window")}, {QStringLiteral("children"), items}};
}
