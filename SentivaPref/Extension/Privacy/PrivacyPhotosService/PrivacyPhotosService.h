#pragma once

#include "PrivacyPhotoItem.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

// The photo-library service: every app with a photos record, and every installed app that
// presented the system photo picker in the last 30 days without one. Reloads on consent changes
// and when the picker's log changes.
class PrivacyPhotosService : public KonsaAuthService {
    Q_OBJECT

public:
    // A client's bundle identifier -> its latest picker-presentation entry, as the log holds it.
    using PickerUsage = QHash<QString, QVariantMap>;

    explicit PrivacyPhotosService(QObject* parent = nullptr);
    ~PrivacyPhotosService() override;

    // The picker usage of the list shown now.
    const PickerUsage& pickerUsageApps() const { return m_pickerUsageApps; }
    // Whether the client's latest presentation used the picker's options.
    bool pickerUsesOptions(const QString& bundleID) const { return pickerUsesOptions(m_pickerUsageApps, bundleID); }
    static bool pickerUsesOptions(const PickerUsage& usage, const QString& bundleID);

    // The log's entries of installed clients presented within the 30 days before `now` (a later
    // entry of a client replaces an earlier one), with the clients' app paths. Blocks: call it
    // off the GUI thread.
    struct PickerReading {
        PickerUsage usage;
        QHash<QString, QString> paths;  // client -> app path
    };
    static PickerReading loadPickerUsageApps(const QDateTime& now);

    QCoro::Task<QList<ApplicationItem*>> fetchAuthItems(quint64 load) override;

private:
    struct Reading;
    static Reading read(const QString& konsaID, const QDateTime& now);
    QList<ApplicationItem*> rowsFor(const Reading& reading);
    // The row shown for the path, when it was made from the same kind of record, picker use and
    // options; else a new row.
    PrivacyPhotoItem* rowFor(const QString& path, const std::optional<QString>& bundleID,
                             const Platform::KonsaRecordPtr& record, bool hasPicker, bool showPickerOptions,
                             const PrivacyPhotoItem::PickerSuite& suite);

    PickerUsage m_pickerUsageApps;
    quint64 m_pickerToken = 0;
};
