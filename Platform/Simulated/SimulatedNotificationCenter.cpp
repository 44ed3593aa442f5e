#include "SimulatedNotificationCenter.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace Simulated {

SimulatedNotificationCenter::SimulatedNotificationCenter(const QString& journalPath, QObject* parent)
    : QObject(parent)
    , m_journalPath(journalPath)
    , m_instanceId(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    if (m_journalPath.isEmpty())
        return;
    QFile journal(m_journalPath);
    if (journal.open(QIODevice::Append))
        m_journalOffset = journal.size();
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_journalPath);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        if (!m_watcher->files().contains(m_journalPath) && QFileInfo::exists(m_journalPath))
            m_watcher->addPath(m_journalPath);
        pollJournal();
    });
}

SimulatedNotificationCenter::~SimulatedNotificationCenter() = default;

Platform::NotificationCenter::Token SimulatedNotificationCenter::addObserver(const QString& name, QObject* context,
                                                                            Handler handler)
{
    Q_ASSERT(context);
    QMutexLocker lock(&m_mutex);
    const Token token = m_nextToken++;
    m_observers.insert(token, Observer{name, context, std::move(handler)});
    lock.unlock();
    connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); }, Qt::DirectConnection);
    return token;
}

void SimulatedNotificationCenter::removeObserver(Token token)
{
    QMutexLocker lock(&m_mutex);
    m_observers.remove(token);
}

void SimulatedNotificationCenter::post(const QString& name, const QVariantMap& userInfo, PostOptions options)
{
    if (!m_journalPath.isEmpty()) {
        QJsonObject line{{QStringLiteral("from"), QString::fromLatin1(m_instanceId)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("userInfo"), QJsonObject::fromVariantMap(userInfo)},
                         {QStringLiteral("options"), qint64(options)}};
        QFile journal(m_journalPath);
        if (journal.open(QIODevice::Append))
            journal.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    deliver(name, userInfo);
}

void SimulatedNotificationCenter::deliver(const QString& name, const QVariantMap& userInfo)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it) {
        if (it->name != name || !it->context)
            continue;
        const Token token = it.key();
        QMetaObject::invokeMethod(
            it->context.data(),
            [this, token, name, userInfo] {
                Handler handler;
                {
                    QMutexLocker inner(&m_mutex);
                    const auto found = m_observers.constFind(token);
                    if (found == m_observers.cend())
                        return;  // removed after the post
                    handler = found->handler;
                }
                handler(name, userInfo);
            },
            Qt::QueuedConnection);
    }
}

QList<SimulatedNotificationCenter::JournalEntry> SimulatedNotificationCenter::journal() const
{
    QList<JournalEntry> entries;
    QFile journal(m_journalPath);
    if (m_journalPath.isEmpty() || !journal.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& raw : journal.readAll().split('\n')) {
        const QJsonObject line = QJsonDocument::fromJson(raw).object();
        const QString name = line.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        entries.append({name, line.value(QStringLiteral("userInfo")).toObject().toVariantMap(),
                        PostOptions(line.value(QStringLiteral("options")).toInteger())});
    }
    return entries;
}

void SimulatedNotificationCenter::pollJournal()
{
    QFile journal(m_journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return;
    if (journal.size() < m_journalOffset)
        m_journalOffset = 0;  // the journal was replaced
    journal.seek(m_journalOffset);
    QByteArray bytes = m_partialLine + journal.readAll();
    m_journalOffset = journal.pos();
    const qsizetype end = bytes.lastIndexOf('\n');
    m_partialLine = bytes.mid(end + 1);
    bytes.truncate(end + 1);
    for (const QByteArray& raw : bytes.split('\n')) {
        if (raw.isEmpty())
            continue;
        const QJsonObject line = QJsonDocument::fromJson(raw).object();
        if (line.value(QStringLiteral("from")).toString().toLatin1() == m_instanceId)
            continue;
        const QString name = line.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            deliver(name, line.value(QStringLiteral("userInfo")).toObject().toVariantMap());
    }
}

} // namespace Simulated
