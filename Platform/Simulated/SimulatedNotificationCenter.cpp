#include "SimulatedNotificationCenter.h"

#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <utility>

namespace Simulated {

SimulatedNotificationCenter::SimulatedNotificationCenter(const QString& journalPath, QObject* parent)
    : QObject(parent)
    , m_journalPath(journalPath)
    , m_instanceId(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    if (m_journalPath.isEmpty())
        return;
    // Opening changes nothing: a missing journal is made by the first post, and followed from
    // its start once it appears.
    m_reader.emplace(m_journalPath);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        watchJournal(false);
        pollJournal();
    });
    // A journal made, replaced or removed: the file watched may be another than the one now there.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchJournal(true);
        pollJournal();
    });
    watchJournal(false);
}

void SimulatedNotificationCenter::watchJournal(bool journalChanged)
{
    // The journal, and its folder for a journal that appears, is replaced or is removed; while
    // there is no folder, the folder it would be made in.
    const QString folder = QFileInfo(m_journalPath).path();
    const auto wantedNow = [&] {
        QStringList wanted;
        if (QFileInfo::exists(m_journalPath))
            wanted.append(m_journalPath);
        if (QFileInfo(folder).isDir())
            wanted.append(folder);
        else if (const QString above = QFileInfo(folder).path(); QFileInfo(above).isDir())
            wanted.append(above);
        return wanted;
    };
    if (journalChanged && m_watcher->files().contains(m_journalPath))
        m_watcher->removePath(m_journalPath);
    // A folder or journal made between the look and its watch sends no change: look again once
    // the watches are in place, until what is there is what is watched. Each round can find one
    // step more made (the folder, then the journal); a change after the last round is seen by a
    // watch already in place.
    QStringList wanted = wantedNow();
    for (int round = 0; round < 4; ++round) {
        const QStringList watched = m_watcher->files() + m_watcher->directories();
        for (const QString& path : watched) {
            if (!wanted.contains(path))
                m_watcher->removePath(path);
        }
        for (const QString& path : std::as_const(wanted)) {
            if (!watched.contains(path))
                m_watcher->addPath(path);
        }
        QStringList now = wantedNow();
        if (now == wanted)
            break;
        wanted = std::move(now);
    }
}

QStringList SimulatedNotificationCenter::watchedPaths() const
{
    return m_watcher ? m_watcher->files() + m_watcher->directories() : QStringList();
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

bool SimulatedNotificationCenter::post(const QString& name, const QVariantMap& userInfo, PostOptions options)
{
    return post(name, userInfo, options, nullptr);
}

bool SimulatedNotificationCenter::post(const QString& name, const QVariantMap& userInfo, PostOptions options,
                                       QString* failure)
{
    bool posted = true;
    if (!m_journalPath.isEmpty()) {
        QJsonObject line{{QStringLiteral("from"), QString::fromLatin1(m_instanceId)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("userInfo"), QJsonObject::fromVariantMap(userInfo)},
                         {QStringLiteral("options"), qint64(options)}};
        QString error;
        posted = LineJournal(m_journalPath).append(QJsonDocument(line).toJson(QJsonDocument::Compact), &error);
        if (!posted) {
            qCWarning(lcSharedLog).noquote() << QStringLiteral("cannot post %1: %2").arg(Platform::SafeText::quoted(name), error);
            if (failure)
                *failure = error;
            QMutexLocker lock(&m_mutex);
            if (!m_unposted)
                m_unposted = QStringLiteral("%1 could not be posted: %2").arg(name, error);
        }
    }
    deliver(name, userInfo);
    return posted;
}

std::optional<QString> SimulatedNotificationCenter::takeUnposted()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_unposted, std::nullopt);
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
    if (m_journalPath.isEmpty())
        return entries;
    const std::optional<QList<QByteArray>> lines = LineJournal(m_journalPath).readAll();
    for (const QByteArray& raw : lines.value_or(QList<QByteArray>())) {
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
    if (!m_reader)
        return;
    for (const QByteArray& raw : m_reader->readNew()) {
        // A line that is not a whole post (a writer stopped halfway) is passed over.
        const QJsonObject line = QJsonDocument::fromJson(raw).object();
        if (line.value(QStringLiteral("from")).toString().toLatin1() == m_instanceId)
            continue;
        const QString name = line.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            deliver(name, line.value(QStringLiteral("userInfo")).toObject().toVariantMap());
    }
}

} // namespace Simulated
