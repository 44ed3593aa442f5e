#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace Platform {

// The analytics event library. The payload is built only when the event is taken.
class AnalyticsEvents {
public:
    virtual ~AnalyticsEvents() = default;
    virtual void send(const QString& event, const std::function<QVariantMap()>& payload) = 0;
};

} // namespace Platform
