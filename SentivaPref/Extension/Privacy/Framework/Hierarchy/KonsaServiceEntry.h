#pragma once

#include "Privacy/Framework/KonsaRecord.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One switchable consent of a tree list: an app's consent to control another app, to use a
// folder, volume or file-provider domain, or the revocable bookmarks it holds. Writing `state`
// asks an administrator, then applies the change: towards the controlled app through the two
// apps' designated-requirement identities, towards the file-provider domain for the record's
// subject, by revoking the app's bookmarks, or as a plain consent write. The stored state changes only once the platform took the change. GUI thread.
class KonsaServiceEntry : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool state READ state WRITE setState NOTIFY stateChanged)
    // What the switch shows: the requested state while a change is in flight, else the stored one.
    Q_PROPERTY(bool shownState READ shownState NOTIFY shownStateChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY shownStateChanged)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString konsaService READ konsaService CONSTANT)
    Q_PROPERTY(bool isLocked READ isLocked CONSTANT)
    Q_PROPERTY(bool isBookmark READ isBookmark CONSTANT)
    Q_PROPERTY(QString applicationPath READ applicationPath CONSTANT)
    Q_PROPERTY(bool isManaged READ isManaged CONSTANT)
    // The switch cannot be used: the record is managed and a standard user may not set it.
    Q_PROPERTY(bool switchDisabled READ switchDisabled CONSTANT)

public:
    // Hands the row back to the user once a request is over, whatever its outcome.
    using Completion = std::function<void()>;

    KonsaServiceEntry(bool state, const QString& name, const QString& konsaService, bool isLocked, bool isBookmark,
                      const QString& applicationPath, std::optional<KonsaRecord> konsaRecord,
                      QObject* parent = nullptr);

    bool state() const { return m_state; }
    // A request to change the consent (see requestState).
    void setState(bool state) { requestState(state, {}); }
    // Asks for authorization and applies the change; `done` runs exactly once, on the GUI thread,
    // when the request is over (at once when there is nothing to change).
    void requestState(bool state, Completion done);

    bool shownState() const { return m_inFlight > 0 ? m_requested : m_state; }
    bool processing() const { return m_inFlight > 0; }
    const QString& name() const { return m_name; }
    const QString& konsaService() const { return m_konsaService; }
    bool isLocked() const { return m_isLocked; }
    bool isBookmark() const { return m_isBookmark; }
    const QString& applicationPath() const { return m_applicationPath; }
    const std::optional<KonsaRecord>& konsaRecord() const { return m_konsaRecord; }
    bool isManaged() const { return m_konsaRecord && m_konsaRecord->managed; }
    bool switchDisabled() const
    {
        return m_konsaRecord && m_konsaRecord->managed && !m_konsaRecord->allowStandardUserToSetSystemService;
    }

    // Whether the consent service is one written towards an indirect object.
    static bool isIndirectObjectService(const QString& konsaService);
    // Whether it is the consent towards file-provider domains (named in any case).
    static bool isFileProviderDomainService(const QString& konsaService);

signals:
    void stateChanged();
    void shownStateChanged();

private:
    QCoro::Task<> apply(bool value, Completion done);
    QCoro::Task<bool> applyIndirectObject(bool value);
    QCoro::Task<bool> applyFileProviderDomain(bool value);
    QCoro::Task<bool> applyBookmark();
    QCoro::Task<bool> applyPlain(bool value);
    void begin(bool value);
    void finish(const Completion& done);
    void store(bool value);

    bool m_state;
    const QString m_name;
    const QString m_konsaService;
    const bool m_isLocked;
    const bool m_isBookmark;
    const QString m_applicationPath;
    const std::optional<KonsaRecord> m_konsaRecord;
    int m_inFlight = 0;
    bool m_requested = false;
};
