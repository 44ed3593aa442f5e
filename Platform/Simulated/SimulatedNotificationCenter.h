#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "LineJournal.h"
#include "Platform/NotificationCenter.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

class QFileSystemWatcher;

namespace Simulated {

// A notification center. With a journal file it reaches every process of the machine: posts are
// appended to the journal, one JSON line each, and each center delivers the lines that other
// centers appended. A post that cannot be appended is logged and reported, and still reaches the
// observers of this process.
class SENTIVA_SIMULATED_EXPORT SimulatedNotificationCenter final : public QObject, public Platform::NotificationCenter {
    Q_OBJECT
public:
    // An empty journal path makes an in-process center.
    explicit SimulatedNotificationCenter(const QString& journalPath = {}, QObject* parent = nullptr);
    ~SimulatedNotificationCenter() override;

    Token addObserver(const QString& name, QObject* context, Handler handler) override;
    void removeObserver(Token token) override;
    bool post(const QString& name, const QVariantMap& userInfo = {}, PostOptions options = 0) override;
    // As post(), with the reason when the journal could not be written.
    bool post(const QString& name, const QVariantMap& userInfo, PostOptions options, QString* error);

    // One post as the journal keeps it.
    struct JournalEntry {
        QString name;
        QVariantMap userInfo;
        PostOptions options = 0;
    };
    // Every post in the journal, from any process, oldest first (none for an in-process center).
    QList<JournalEntry> journal() const;

    // Reads journal lines that arrived since the last read (also done on file changes).
    void pollJournal();
    // Test control: what the center watches to follow its journal (the journal and its folder,
    // or the folder above while there is no folder), as of the last change it saw.
    QStringList watchedPaths() const;

    // The first post since the last call that could not be written to the journal: "NAME could
    // not be posted: REASON" (none when every post was written). A tool that changed the machine
    // asks it before saying it is done, so no post it made is lost in silence.
    std::optional<QString> takeUnposted();

private:
    struct Observer {
        QString name;
        QPointer<QObject> context;
        Handler handler;
    };
    void deliver(const QString& name, const QVariantMap& userInfo);
    // Watches what a change of the journal shows in: the journal, its folder or the folder above
    // (`journalChanged`: the file at the journal's path may be another one now).
    void watchJournal(bool journalChanged);

    QString m_journalPath;
    QByteArray m_instanceId;
    std::optional<LineJournal::Reader> m_reader;
    QFileSystemWatcher* m_watcher = nullptr;
    QMutex m_mutex;
    QHash<Token, Observer> m_observers;
    Token m_nextToken = 1;
    std::optional<QString> m_unposted;
};

} // namespace Simulated
