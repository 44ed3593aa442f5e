#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// What the pane is still loading, so that it can say when everything it shows has loaded.
//
// Whatever loads something the pane shows holds a token for as long as it loads: the provider
// while it makes its services and reads the consent records, a consent service from a change of
// the record map until its debounced list is published, a page until its list is built, the
// main list while it refreshes its report rows. The pane has loaded ("settled") once no token is
// held; the settings host takes its screenshot and item tree then, and when loading takes too
// long it names the tokens still held.
//
// Joining takes one line:
//   C++  `PendingLoads::Token loading = PendingLoads::shared().begin(u"records of Camera"_qs);`
//        as a member or as a local of a coroutine. Copies share one load, which ends when the last
//        copy goes, whichever road the work took (finished, superseded, its object gone).
//   QML  `PendingLoad { what: "Camera page"; active: !service.appListIsReady }` inside the page.
// Take the token where the work is scheduled, not where it starts, and hand it on (capture it)
// into the next step: a turn of the event loop between two steps of one load must not look
// settled.
//
// GUI thread; a token may be dropped on any thread. While the application object goes (and after
// it went) a load ends where its token is dropped, without posting: no event loop runs again, and
// posting then can wait for good on the lock under which Qt deletes the queued events.
class PendingLoads : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    class Token {
    public:
        Token() = default;
        bool isActive() const { return bool(m_load); }
        // Ends this copy's share of the load.
        void reset() { m_load.reset(); }

    private:
        friend class PendingLoads;
        struct Load;
        explicit Token(std::shared_ptr<Load> load) : m_load(std::move(load)) {}
        std::shared_ptr<Load> m_load;
    };

    static PendingLoads& shared();

    // A load of `what` (named for the message of a load that does not settle) begins.
    Token begin(const QString& what);

    // No load is held, and none was let go of in the current turn of the event loop.
    bool settled() const;
    // What is still loading, sorted; a name held several times once, with its count.
    QStringList pending() const;

signals:
    void settledChanged();

private:
    PendingLoads() = default;
    void end(quint64 id);
    void settleLater();

    // Held for the loads and the settled state: a token dropped on a pool thread while the
    // application goes ends its load there, while the GUI thread may end others.
    mutable QMutex m_mutex;
    QHash<quint64, QString> m_loads;
    quint64 m_nextId = 0;
    bool m_settled = true;
    bool m_settleQueued = false;  // GUI thread
};
