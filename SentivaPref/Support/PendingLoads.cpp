#include "PendingLoads.h"

#include "QueuedAtExit.h"

#include <QCoreApplication>
#include <QMap>
#include <QThread>

#include <utility>

namespace {

// No event loop runs again: the application object is going, or gone.
bool applicationEnding()
{
    return QCoreApplication::closingDown() || !QCoreApplication::instance();
}

} // namespace

// One load, shared by the copies of its token; it ends when the last copy goes.
struct PendingLoads::Token::Load {
    explicit Load(quint64 loadId) : id(loadId) {}
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    ~Load() { PendingLoads::shared().end(id); }
    const quint64 id;
};

PendingLoads& PendingLoads::shared()
{
    static PendingLoads* instance = [] {
        auto* loads = new PendingLoads;
        if (QCoreApplication::instance())
            loads->moveToThread(QCoreApplication::instance()->thread());
        // Steps queued with a token (or anything else) when the application goes.
        Sentiva::deleteQueuedEventsAtExit();
        return loads;
    }();
    return *instance;
}

PendingLoads::Token PendingLoads::begin(const QString& what)
{
    bool wasSettled = false;
    quint64 id = 0;
    {
        QMutexLocker lock(&m_mutex);
        id = ++m_nextId;
        m_loads.insert(id, what);
        wasSettled = std::exchange(m_settled, false);
    }
    if (wasSettled)
        emit settledChanged();
    return Token(std::make_shared<Token::Load>(id));
}

bool PendingLoads::settled() const
{
    QMutexLocker lock(&m_mutex);
    return m_settled;
}

void PendingLoads::end(quint64 id)
{
    if (applicationEnding()) {
        // Nobody is told: nothing that listened is left to run.
        QMutexLocker lock(&m_mutex);
        m_loads.remove(id);
        if (m_loads.isEmpty())
            m_settled = true;
        return;
    }
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, id] { end(id); }, Qt::QueuedConnection);
        return;
    }
    bool last = false;
    {
        QMutexLocker lock(&m_mutex);
        m_loads.remove(id);
        last = m_loads.isEmpty();
    }
    if (last)
        settleLater();
}

// A load often ends by starting the next one a turn later (a queued call, a zero timer): settled
// only when nothing began again by then.
void PendingLoads::settleLater()
{
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settleQueued = false;
            bool settles = false;
            {
                QMutexLocker lock(&m_mutex);
                settles = m_loads.isEmpty() && !std::exchange(m_settled, true);
            }
            if (settles)
                emit settledChanged();
        },
        Qt::QueuedConnection);
}

QStringList PendingLoads::pending() const
{
    QMutexLocker lock(&m_mutex);
    QMap<QString, int> counts;
    for (const QString& what : m_loads)
        ++counts[what];
    QStringList names;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        names.append(it.value() == 1 ? it.key() : QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value()));
    return names;
}
