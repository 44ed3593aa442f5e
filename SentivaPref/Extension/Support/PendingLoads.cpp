#include "PendingLoads.h"

#include <QCoreApplication>
#include <QMap>
#include <QThread>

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
        return loads;
    }();
    return *instance;
}

PendingLoads::Token PendingLoads::begin(const QString& what)
{
    const quint64 id = ++m_nextId;
    m_loads.insert(id, what);
    if (m_settled) {
        m_settled = false;
        emit settledChanged();
    }
    return Token(std::make_shared<Token::Load>(id));
}

void PendingLoads::end(quint64 id)
{
    // The application is going away, emptying its event queues (a token that a queued call held
    // ends here): no event can be posted now, and nothing waits for the pane to settle.
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, id] { end(id); }, Qt::QueuedConnection);
        return;
    }
    m_loads.remove(id);
    if (m_loads.isEmpty())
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
            if (m_loads.isEmpty() && !m_settled) {
                m_settled = true;
                emit settledChanged();
            }
        },
        Qt::QueuedConnection);
}

QStringList PendingLoads::pending() const
{
    QMap<QString, int> counts;
    for (const QString& what : m_loads)
        ++counts[what];
    QStringList names;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        names.append(it.value() == 1 ? it.key() : QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value()));
    return names;
}
