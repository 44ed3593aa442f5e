#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// Counts the posts of one notification on a center while it lives.
class PostCounter {
public:
    PostCounter(Platform::NotificationCenter& center, const QString& name)
    {
        center.addObserver(name, &m_context, [this](const QString&, const QVariantMap&) { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};
