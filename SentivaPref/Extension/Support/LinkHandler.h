#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the links drawn in the pane go. An item sets `LinkHandler.target` to an object with an
// `openLink(url)` method, and every link drawn inside it (its children, the pages pushed on its
// navigation stack) goes there: `onLinkActivated: link => LinkHandler.open(link)`. The main list
// sets its model, whose handler opens privacy disclosures and hands other links to the system.
// A link with no target above it goes to the system.
class LinkHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an attached object: LinkHandler.target, LinkHandler.open(link)")
    QML_ATTACHED(LinkHandler)
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit LinkHandler(QObject* attachee) : QObject(attachee) {}
    static LinkHandler* qmlAttachedProperties(QObject* attachee) { return new LinkHandler(attachee); }

    QObject* target() const { return m_target; }
    void setTarget(QObject* target);

    // Hands the link to the nearest target at or above the item this is attached to.
    Q_INVOKABLE void open(const QString& link) const;

signals:
    void targetChanged();

private:
    QPointer<QObject> m_target;
};
