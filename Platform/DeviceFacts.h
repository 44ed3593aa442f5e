#pragma once

#include <QString>
#include <QVariant>

namespace Platform {

// Facts about the device, such as "RegionCode".
class DeviceFacts {
public:
    virtual ~DeviceFacts() = default;
    virtual QVariant fact(const QString& name) const = 0;
    QString regionCode() const { return fact(QStringLiteral("RegionCode")).toString(); }
};

} // namespace Platform
