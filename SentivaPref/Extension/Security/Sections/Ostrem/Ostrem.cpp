#include "Ostrem.h"

#include "Platform/DiskEncryptionService.h"
#include "Platform/Platform.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

Ostrem& Ostrem::shared()
{
    static Ostrem* instance = new Ostrem;
    return *instance;
}

Ostrem::Ostrem(QObject* parent) : QObject(parent)
{
    setUp();
}

Ostrem::~Ostrem() = default;

void Ostrem::setEnableOstrem(bool enable)
{
    if (m_enableOstrem == enable)
        return;
    m_enableOstrem = enable;
    emit enableOstremChanged();
}

void Ostrem::setIsOn(bool on)
{
    if (m_isOn == on)
        return;
    m_isOn = on;
    emit isOnChanged(on);
}

QMetaObject::Connection Ostrem::observeIsOn(QObject* context, std::function<void(bool)> handler)
{
    handler(m_isOn);
    return connect(this, &Ostrem::isOnChanged, context, std::move(handler));
}

QCoro::Task<> Ostrem::setUp()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("disk encryption status"));
    QPointer<Ostrem> self(this);
    co_await setUpOstremManager();
    if (!self)
        co_return;
    co_await refreshStatus();
    if (!self)
        co_return;
    m_isSettingUpVolmar = false;
    emit isSettingUpVolmarChanged();
}

QCoro::Task<> Ostrem::setUpOstremManager()
{
    QPointer<Ostrem> self(this);
    struct Opened {
        std::shared_ptr<Platform::DiskEncryptionHandle> handle;
        Platform::Error error;
    };
    // Named futures: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<Opened> opening = QtConcurrent::run([] {
        Opened result;
        result.handle = Platform::diskEncryption().open(Platform::DiskEncryptionService::kDataVolumePath, &result.error);
        return result;
    });
    const Opened opened = co_await opening;
    if (!self)
        co_return;
    if (!opened.handle) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("OstremManager() threw an error: ") + opened.error.description();
        co_return;
    }
    m_ostremManager = opened.handle;
}

QCoro::Task<> Ostrem::refreshStatus()
{
    const std::shared_ptr<Platform::DiskEncryptionHandle> handle = m_ostremManager;
    if (!handle) {
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
        co_return;
    }
    QPointer<Ostrem> self(this);
    const quint64 refresh = ++m_lastRefresh;
    QFuture<Platform::DiskEncryptionHandle::Status> reading = QtConcurrent::run([handle] { return handle->status(); });
    const Platform::DiskEncryptionHandle::Status status = co_await reading;
    if (!self || refresh != m_lastRefresh)
        co_return;
    setIsOn(status.enabled);
}
