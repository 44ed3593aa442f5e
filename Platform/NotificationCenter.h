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
    // How a post on the distributed center travels: delivered at once, even to an observer
    // whose process is suspended, and to every user session of the computer, not only the
    // poster's. The centers keep them with the post.
    enum PostOption : quint32 {
        deliverImmediately = 1,
        postToAllSessions = 2,
    };
    using PostOptions = quint32;

    virtual ~NotificationCenter() = default;

    // Registers a handler for one notification name. It runs on the context's thread, after the
    // post returned. The registration ends when the context is destroyed or removeObserver is called.
    virtual Token addObserver(const QString& name, QObject* context, Handler handler) = 0;
    virtual void removeObserver(Token token) = 0;
    // Delivers the notification to this process's observers and, for a machine-wide center, to
    // every other process. False when it could not reach the other processes.
    virtual bool post(const QString& name, const QVariantMap& userInfo = {}, PostOptions options = 0) = 0;
};

} // namespace Platform
