/*
 * Builds JSON by walking Qt Quick items and widgets, with one recursive `collect` for each kind
 * and `node` giving both the same shape. What has no name gets no node, and its named descendants
 * move up to the nearest named ancestor. The walk does not go below anything invisible. Popup
 * names are gathered in a pass of their own before the items are walked, because the item that
 * draws a popup does not carry the popup's name. `dumpWindows` joins the pane's tree with those of
 * the other visible windows.
 */
#include "ItemTreeDump.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextEdit>

namespace {

// Reads only properties the item's class declares; one set dynamically counts as absent. Absent is
// an invalid variant, which callers tell apart from an empty text or a false.
QVariant property(const QQuickItem* item, const char* name)
{
    return item->metaObject()->indexOfProperty(name) >= 0 ? item->property(name) : QVariant();
}

// A text shown for the user alone (a recovery key): it stays out of the tree.
bool isSecret(const QObject* object)
{
    return object->property("secret").toBool();
}

// Null when the object has no accessible interface; otherwise the enum's key as text, such as
// "CheckBox".
QJsonValue roleOf(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    if (!accessible)
        return QJsonValue();
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role()));
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// What a range control (a progress bar, a slider, a spin box) shows: its value, none while it
// shows no value (an indeterminate bar); undefined for other items.
QJsonValue valueOf(const QQuickItem* item)
{
    const QVariant value = property(item, "value");
    const int type = value.metaType().id();
    // A `value` of another type, such as a string, is no range reading. Undefined makes `collect`
    // leave the key out, while the null below is written as null.
    if (type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::Int)
        return QJsonValue(QJsonValue::Undefined);
    if (property(item, "indeterminate").toBool())
        return QJsonValue();
    return value.toDouble();
}

// One named node of the tree; a role only where accessibility gives one.
QJsonObject node(const QString& name, const QJsonValue& role, const QJsonValue& text, const QJsonValue& checked,
                 bool enabled, bool visible, const QJsonArray& children)
{
    QJsonObject node{{QStringLiteral("name"), name},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("checked"), checked},
                     {QStringLiteral("enabled"), enabled},
                     {QStringLiteral("visible"), visible},
                     {QStringLiteral("children"), children}};
    // Only the role's key can be missing; text and checked are written even when null.
    if (!role.isNull())
        node[QStringLiteral("role")] = role;
    return node;
}

// The items that show open popups, by the popup's name: a popup is drawn by an item of its own,
// the parent of its content.
using PopupNames = QHash<const QQuickItem*, QString>;

// The popups declared in the items under `item` (a popup belongs to the item that declares it).
void findPopups(QQuickItem* item, PopupNames& names)
{
    // Popups are objects but not items, so they are found among `children()` and not
    // `childItems()`.
    for (QObject* object : item->children()) {
        if (!object->inherits("QQuickPopup") || object->objectName().isEmpty())
            continue;
        const auto* content = object->property("contentItem").value<QQuickItem*>();
        // Content without a parent item has no frame to name yet.
        if (content && content->parentItem())
            names.insert(content->parentItem(), object->objectName());
    }
    // Invisible items are searched too, unlike in `collect`.
    for (QQuickItem* child : item->childItems())
        findPopups(child, names);
}

PopupNames popupNames(QQuickItem* root)
{
    PopupNames names;
    if (root)
        findPopups(root, names);
    return names;
}

void collect(QQuickItem* item, const PopupNames& popups, QJsonArray& into)
{
    const QString accessible = accessibleName(item);
    // A popup's frame is named by the popup's identifier before its spoken heading.
    QString name = !item->objectName().isEmpty() ? item->objectName() : popups.value(item);
    if (name.isEmpty())
        name = accessible;

    // With a window holding an unnamed column that holds "save", "save" lands directly in the
    // window's list. An invisible unnamed item drops its whole subtree.
    if (name.isEmpty()) {
        if (item->isVisible())
            for (QQuickItem* child : item->childItems())
                collect(child, popups, into);
        return;
    }

    // The current choice goes before `text` for an item that declares both.
    QVariant text = property(item, "currentText");
    if (!text.isValid())
        text = property(item, "text");
    // An empty string is still a valid variant, so the accessible name is not put in its place
    // below.
    if (isSecret(item))
        text = QString();
    const QVariant checked = property(item, "checked");
    QJsonArray children;
    // An invisible named item is still written, with visible false and no children.
    if (item->isVisible())
        for (QQuickItem* child : item->childItems())
            collect(child, popups, children);
    QJsonObject named = node(name, roleOf(item), text.isValid() ? QJsonValue(text.toString()) : QJsonValue(accessible),
                             checked.isValid() ? QJsonValue(checked.toBool()) : QJsonValue(), item->isEnabled(),
                             item->isVisible(), children);
    const QJsonValue shown = valueOf(item);
    if (!shown.isUndefined())
        named[QStringLiteral("value")] = shown;
    into.append(named);
}

// What a widget says: its title, its text, the choice shown. Never what a password field or a
// secret text holds.
QJsonValue widgetText(const QWidget* widget)
{
    // An empty string and not null: for null, `collect` would write the accessible name instead.
    if (isSecret(widget))
        return QJsonValue(QJsonValue::String);
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    // In any other echo mode the text is an empty string, which again keeps `collect` from falling
    // back.
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->echoMode() == QLineEdit::Normal ? field->text() : QString();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    // Includes the spin box's prefix and suffix.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return edit->toPlainText();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return edit->toPlainText();
    // Comes after the kinds above, so a label shown as a window of its own gives its text and not
    // its title.
    if (widget->isWindow())
        return widget->windowTitle();
    return QJsonValue();
}

// A dialog can be the child of a widget and still be a window. Those are left out here because
// `dumpWindows` lists them as top-level windows, and they would otherwise appear twice.
QList<QWidget*> childWidgets(const QWidget* widget)
{
    QList<QWidget*> widgets;
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow())
            widgets.append(w);
    }
    return widgets;
}

void collect(QWidget* widget, QJsonArray& into)
{
    const QString accessible = accessibleName(widget);
    const QString name = !widget->objectName().isEmpty() ? widget->objectName() : accessible;
    // Unnamed widgets hand their children up, as unnamed items do.
    if (name.isEmpty()) {
        if (widget->isVisible())
            for (QWidget* child : childWidgets(widget))
                collect(child, into);
        return;
    }
    const QJsonValue text = widgetText(widget);
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    QJsonArray children;
    if (widget->isVisible())
        for (QWidget* child : childWidgets(widget))
            collect(child, children);
    // Checked is null for a plain push button and false for a checkbox that is off.
    into.append(node(name, roleOf(widget), text.isNull() ? QJsonValue(accessible) : text,
                     button && button->isCheckable() ? QJsonValue(button->isChecked()) : QJsonValue(),
                     widget->isEnabled(), widget->isVisible(), children));
}

// A top-level window as one node: named by its objectName, else its title.
QJsonObject windowNode(const QString& objectName, const QString& title, const QString& role, bool enabled,
                       const QJsonArray& children)
{
    // Visible is written as true without being asked; `dumpWindows` passes only visible windows.
    return node(objectName.isEmpty() ? title : objectName, role, title, QJsonValue(), enabled, true, children);
}

} // namespace

// The root gets no node of its own: the result has a fixed name and starts at the root's children.
// A null root gives an empty list.
QJsonObject dumpItemTree(QQuickItem* root)
{
    QJsonArray items;
    const PopupNames popups = popupNames(root);
    if (root)
        for (QQuickItem* child : root->childItems())
            collect(child, popups, items);
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("window")}, {QStringLiteral("children"), items}};
}

// The window must not be null. Unlike the root item above, it is itself the node returned, with
// its title as text.
QJsonObject dumpWidgetTree(QWidget* window)
{
    QJsonArray widgets;
    for (QWidget* child : childWidgets(window))
        collect(child, widgets);
    return windowNode(window->objectName(), window->windowTitle(),
                      QString::fromLatin1(qobject_cast<QDialog*>(window) ? "Dialog" : "Window"), window->isEnabled(),
                      widgets);
}

QJsonObject dumpWindows(QQuickWindow* pane)
{
    // Without a pane the list starts empty, and the other windows still follow.
    QJsonObject tree = dumpItemTree(pane ? pane->contentItem() : nullptr);
    QJsonArray children = tree.value(QStringLiteral("children")).toArray();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets)
        if (widget->isVisible())
            children.append(dumpWidgetTree(widget));
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        // The application's window list also holds the native windows behind widgets. The cast
        // leaves those out, as the loop above has written them already.
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || quick == pane || !quick->isVisible())
            continue;
        // Only the children are taken from this dump; `windowNode` gives the window's own name in
        // place of the fixed one.
        const QJsonObject items = dumpItemTree(quick->contentItem());
        children.append(windowNode(quick->objectName(), quick->title(), QStringLiteral("Window"), true,
                                   items.value(QStringLiteral("children")).toArray()));
    }
    // `children` is a copy of the tree's array, so the additions count only once it is put back.
    tree[QStringLiteral("children")] = children;
    return tree;
}
