#pragma once

#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/Rows/ApplicationKonsaAuthItemConstructor.h"
#include "Support/LoadCompletions.h"

#include <QHash>

#include <functional>

// A privacy service whose rows carry an access level, over one consent service. Every load asks
// the consent database for the service's records itself and keeps one row per app path: a row
// whose app still has a record is kept and given the new record.
class KonsaAuthService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(QString konsaID READ konsaID CONSTANT)

public:
    // Makes the row of the service's row type for an app path and its record.
    using ItemFactory = std::function<ApplicationKonsaAuthItem*(const QString& path, Platform::KonsaRecordPtr record)>;

    template <ApplicationKonsaAuthItemConstructor Item>
    static ItemFactory itemType()
    {
        return [](const QString& path, Platform::KonsaRecordPtr record) { return new Item(path, std::move(record)); };
    }

    KonsaAuthService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool hiddenWhenEmpty,
                     std::optional<QStringList> elementKey, ItemFactory itemFactory, QObject* parent = nullptr);
    // Rows of the plain access-level type.
    KonsaAuthService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool hiddenWhenEmpty,
                     std::optional<QStringList> elementKey, QObject* parent = nullptr);

    const QString& konsaID() const { return m_konsaID; }
    const QHash<QString, ApplicationKonsaAuthItem*>& appDict() const { return m_appDict; }

    // The rows for the records the database holds now, sorted by name, for that load. An override
    // ends with rowsFor() on the GUI thread, only while isLatestLoad(load), so that the rows it
    // reuses are published right after and a load overtaken builds none.
    virtual QCoro::Task<QList<ApplicationItem*>> fetchAuthItems(quint64 load);
    void updateAppList(const QList<ApplicationItem*>& rows);

    // Loads under way together publish in the order they were started: one that a later load
    // overtook publishes nothing, and its completion runs once the later one has published.
    QCoro::Task<> loadAppList(std::function<void()> completion = {}) override;
    ServiceContentView contentView() override;
    bool isAppListEmpty() const override { return appList().isEmpty(); }

protected:
    // One record as read off the GUI thread: the app's path and the record.
    struct PathRecord {
        QString path;
        Platform::KonsaRecordPtr record;
    };
    // Reads the records of a consent service (blocks: call it off the GUI thread). None when
    // there is no connection or no such service.
    static std::optional<QList<PathRecord>> readRecords(const QString& konsaID);
    // The rows for the records: the row shown for a path is kept and given its new record,
    // other paths get new rows. Sorted by name.
    QList<ApplicationItem*> rowsFor(const QList<PathRecord>& records);
    // Whether no load was started after this one: its rows are the ones built and published.
    bool isLatestLoad(quint64 load) const { return m_loads.isLatest(load); }

private:
    const QString m_konsaID;
    const ItemFactory m_itemFactory;
    QHash<QString, ApplicationKonsaAuthItem*> m_appDict;
    LoadCompletions m_loads;
};
