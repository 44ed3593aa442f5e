#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace Platform {

// A notification center. The system and distributed centers reach every process of the
// machine; the local one stays in this process.
class NotificationCenter {
public:
    using Handler = std::function<void(const QString& name, const QVariantMap& userInfo)>;
    using Token = quint64;

    virtual ~NotificationCenter() = default;

    // Registers a handler for one notification name. It runs on the context's thread, after the
    // post returned. The registration ends when the context is destroyed or removeObserver is called.
    virtual Token addObserver(const QString& name, QObject* context, Handler handler) = 0;
    virtual void removeObserver(Token token) = 0;
    // Delivers the notification to this process's observers and, for a machine-wide center, to
    // every other process. False when it could not reach the other processes.
    virtual bool post(const QString& name, const QVariantMap& userInfo = {}) = 0;
};

} // namespace Platform
