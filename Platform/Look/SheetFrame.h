#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// What the keyboard and a screen reader meet of a sheet's frame (the popup's own item): it is
// announced by `heading`, and Tab goes through its content before the buttons of its footer, in
// the order they are drawn (the toolkit puts a footer declared before the content first).
// Declared in a sheet:
//     SheetFrame { frame: sheet.contentItem.parent; content: sheet.contentItem; footer: sheet.footer; heading: … }
class SheetFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* frame MEMBER m_frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(QQuickItem* content MEMBER m_content WRITE setContent NOTIFY changed)
    Q_PROPERTY(QQuickItem* footer MEMBER m_footer WRITE setFooter NOTIFY changed)
    Q_PROPERTY(QString heading MEMBER m_heading WRITE setHeading NOTIFY changed)

public:
    explicit SheetFrame(QObject* parent = nullptr) : QObject(parent) {}

    void setFrame(QQuickItem* frame);
    void setContent(QQuickItem* content);
    void setFooter(QQuickItem* footer);
    void setHeading(const QString& heading);
    // Puts the footer after the content, where both are in the frame.
    Q_INVOKABLE void order();

signals:
    void changed();

private:
    void apply();

    // The content and the footer are put in their places as they come into the frame.
    void follow(QQuickItem* item, QMetaObject::Connection& connection);

    QMetaObject::Connection m_contentParent;
    QMetaObject::Connection m_footerParent;
    QPointer<QQuickItem> m_frame;
    QPointer<QQuickItem> m_content;
    QPointer<QQuickItem> m_footer;
    QString m_heading;
};
