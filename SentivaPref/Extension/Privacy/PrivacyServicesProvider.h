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

    // Empties the lists of the queried identifiers, then asks the consent database for their
    // records, which are filed one by one on the GUI thread. A later query supersedes an
    // earlier one: records of the superseded query that are still on their way are dropped.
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
};
