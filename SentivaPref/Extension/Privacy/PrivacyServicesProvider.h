#pragma once

#include "KonsaRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <tuple>

// The registry of the pane's privacy services, owner of the consent-record map and of the row
// texts of the main list.
class PrivacyServicesProvider : public QObject {
    Q_OBJECT

public:
    using RecordMap = QHash<QString, QList<KonsaRecord>>;

    // ---- consent records ----------------------------------------------------------------
    // The consent records by consent identifier, in filing order. Every change emits
    // konsaIDToAppRecordsChanged().
    const RecordMap& konsaIDToAppRecords() const { return m_konsaIDToAppRecords; }
    // Which consent identifier counts for which service id.
    const QMap<QString, QString>& serviceIDToKonsaDictionary() const { return m_serviceIDToKonsaDictionary; }
    // Every value of serviceIDToKonsaDictionary, then eight fixed identifiers.
    QStringList queriedServiceIDs() const;

    // Asks the consent database (off the GUI thread) for the records of queriedServiceIDs(),
    // then, on the GUI thread, empties the lists of `ids` and files the records in order.
    // Finishes when every record is filed. No connection: nothing changes. A later query
    // supersedes an earlier one: records of the superseded query not yet filed are dropped.
    QCoro::Task<> loadAuthorizationStates(QStringList ids);
    // Files one record under a consent identifier (GUI thread).
    void add(const KonsaRecord& record, const QString& konsaID);

    struct AccessCounts {
        int full = 0;
        int addOnly = 0;
        int limited = 0;
        bool operator==(const AccessCounts&) const = default;
    };
    AccessCounts accessCounts(const QString& konsaID) const;
    static QString accessSummaryText(int full, int limited, int addOnly, const QString& konsaID);
    int appsWithAccessCount(const QString& konsaID) const;

signals:
    void konsaIDToAppRecordsChanged();

protected:
    RecordMap m_konsaIDToAppRecords;
    QMap<QString, QString> m_serviceIDToKonsaDictionary;
    quint64 m_recordQueryGeneration = 0;

private:
    // A record read by the query, with the app's path worked out off the GUI thread.
    struct PendingRecord;
    struct RecordChannel;
    void file(PendingRecord pending);
    void fileAt(KonsaRecord record, const QString& konsaID, const QString& path);
    // Where the first record of each identifier sits in a list, kept beside the map so that
    // filing a record costs the same however long its list is.
    struct PathIndex {
        QHash<QString, qsizetype> positions;
        qsizetype indexed = 0;  // how many records of the list the index covers
    };
    qsizetype firstPosition(const QString& konsaID, const QString& identifier);
    QHash<QString, PathIndex> m_recordPositions;
};
