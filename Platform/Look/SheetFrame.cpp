#include "SheetFrame.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QtQml/qqml.h>

void SheetFrame::setFrame(QQuickItem* frame)
{
    m_frame = frame;
    apply();
}

void SheetFrame::setContent(QQuickItem* content)
{
    m_content = content;
    follow(content, m_contentParent);
    apply();
}

void SheetFrame::setFooter(QQuickItem* footer)
{
    m_footer = footer;
    follow(footer, m_footerParent);
    apply();
}

void SheetFrame::follow(QQuickItem* item, QMetaObject::Connection& connection)
{
    disconnect(connection);
    if (item)
        connection = connect(item, &QQuickItem::parentChanged, this, &SheetFrame::order);
}

void SheetFrame::setHeading(const QString& heading)
{
    m_heading = heading;
    apply();
}

void SheetFrame::apply()
{
    emit changed();
    QQmlContext* context = qmlContext(this);
    if (!m_frame || !context || !context->isValid())
        return;
    // The frame is no declared item: its accessible name is set as a declaration would set it,
    // through the attached property, resolved where this object is declared.
    QQmlProperty(m_frame, QStringLiteral("Accessible.name"), context).write(m_heading);
    order();
}

void SheetFrame::order()
{
    if (m_frame && m_content && m_footer && m_content->parentItem() == m_frame && m_footer->parentItem() == m_frame)
        m_footer->stackAfter(m_content);
}
