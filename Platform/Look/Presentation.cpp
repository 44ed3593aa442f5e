#include "Presentation.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlinfo.h>

#include <utility>

namespace {

bool isPopup(const QObject* object)
{
    return object->inherits("QQuickPopup");
}

} // namespace

Presentation::Presentation(QObject* popup) : QObject(popup), m_popup(popup)
{
    if (!popup || !isPopup(popup)) {
        qmlWarning(popup) << "Presentation is attached to popups only";
        return;
    }
    // Once the popup and everything around it are made, its view can be found.
    if (QObject* component = qmlAttachedPropertiesObject<QQmlComponent>(popup, true))
        connect(component, SIGNAL(completed()), this, SLOT(complete()));
    connect(popup, SIGNAL(closed()), this, SLOT(popupClosed()));
}

void Presentation::complete()
{
    if (m_complete || !m_popup)
        return;
    // The sheet the popup is declared in, when there is one; else the nearest item.
    QQuickItem* item = nullptr;
    for (QObject* above = m_popup->parent(); above; above = above->parent()) {
        if (isPopup(above)) {
            m_viewPopup = above;
            break;
        }
        if (!item)
            item = qobject_cast<QQuickItem*>(above);
    }
    if (m_viewPopup) {
        connect(m_viewPopup, SIGNAL(visibleChanged()), this, SLOT(viewChanged()));
        // The sheet stands while it is open and its own view stands.
        m_viewPresentation = qobject_cast<Presentation*>(qmlAttachedPropertiesObject<Presentation>(m_viewPopup, false));
        if (m_viewPresentation)
            connect(m_viewPresentation, &Presentation::viewStandsChanged, this, &Presentation::viewChanged);
    }
    else if ((m_viewItem = item)) {
        connect(item, &QQuickItem::windowChanged, this, &Presentation::viewChanged);
        connect(item, &QQuickItem::visibleChanged, this, &Presentation::viewChanged);
    }
    m_complete = true;
    m_stood = viewStands();
    follow();
}

bool Presentation::viewStands() const
{
    if (!m_complete)
        return false;
    if (m_viewPopup)
        return m_viewPopup->property("visible").toBool() && (!m_viewPresentation || m_viewPresentation->viewStands());
    if (m_viewItem)
        return m_viewItem->window() != nullptr && m_viewItem->isVisible();
    return true;  // a popup that is the root of what was loaded stands on its own
}

bool Presentation::popupVisible() const
{
    return m_popup && m_popup->property("visible").toBool();
}

void Presentation::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    emit presentedChanged();
    follow();
}

void Presentation::follow()
{
    // A view that has gone leaves its popup to the close it scheduled.
    if (!m_complete || !m_popup || !m_stood)
        return;
    if (m_presented && viewStands()) {
        if (!popupVisible()) {
            m_dismissedWithView = false;
            m_closingForFlag = false;
            QMetaObject::invokeMethod(m_popup, "open");
        }
    } else if (!m_presented && popupVisible()) {
        m_closingForFlag = true;
        QMetaObject::invokeMethod(m_popup, "close");
    }
}

void Presentation::viewChanged()
{
    const bool stands = viewStands();
    if (stands == m_stood)
        return;
    m_stood = stands;
    emit viewStandsChanged();
    if (stands) {
        follow();
        return;
    }
    // The view went: the popup is dismissed now, before anything else can ask for it again. It
    // is closed a turn later, when the view is not being torn down any more: closing it within
    // the teardown would animate what is going away.
    if (!popupVisible() && !m_presented)
        return;
    if (popupVisible()) {
        m_dismissedWithView = true;
        QMetaObject::invokeMethod(this, [this] {
            if (!m_stood && popupVisible())
                QMetaObject::invokeMethod(m_popup, "close");
        }, Qt::QueuedConnection);
    }
    emit dismissed();
}

void Presentation::popupClosed()
{
    if (std::exchange(m_dismissedWithView, false))
        return;  // said when the view went
    if (std::exchange(m_closingForFlag, false)) {
        // Closed because the flag that presents it changed, maybe while a binding is evaluated:
        // said once that is over, unless the popup is asked for again meanwhile.
        QMetaObject::invokeMethod(this, [this] {
            if (!m_presented)
                emit dismissed();
        }, Qt::QueuedConnection);
        return;
    }
    emit dismissed();
}
