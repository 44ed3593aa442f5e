#pragma once

#include "ApplicationItem.h"

#include "Platform/KonsaService.h"
#include "Platform/Workspace.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The row of an app whose consent has levels (full, limited, add-only; or ask, allow, deny):
// it keeps the app's authorization record, shows the record's access as its status line and
// writes a changed switch, picker or access level back to the consent database.
class ApplicationKonsaAuthItem : public ApplicationItem {
    Q_OBJECT
    Q_PROPERTY(int accessLevel READ accessLevel WRITE setAccessLevel NOTIFY accessLevelChanged)

public:
    // Access level -> authorization value to write.
    using AccessMap = std::function<int(int)>;

    ApplicationKonsaAuthItem(const QString& konsaService, const QString& locNameKey,
                             Platform::KonsaRecordPtr authRecord, AccessMap applyAccessMap, const QString& path,
                             const std::optional<QString>& detailsButtonTitle, bool hasPicker, bool hideControl,
                             PrivacyControlType controlType, bool detailsButtonAlwaysEnabled, QObject* parent = nullptr);

    bool hasPicker() const { return m_hasPicker; }
    const QString& konsaService() const { return m_konsaService; }
    const AccessMap& applyAccessMap() const { return m_applyAccessMap; }
    bool wantsStatus() const { return m_wantsStatus; }
    const QString& locNameKey() const { return m_locNameKey; }
    const Platform::KonsaRecordPtr& authRecord() const { return m_authRecord; }

    // Setting a new level writes it to the consent database (applyAccessChanges()).
    int accessLevel() const { return m_accessLevel; }
    void setAccessLevel(int level);
    // Writes applyAccessMap(accessLevel) for the record's app. A write that cannot be made or
    // fails puts the level back to the one last stored, without writing again.
    void applyAccessChanges();

    // The records were read again: takes the new record, and shows it in every control (status
    // text, switch, picker, level, managed mark and lock). Writes nothing.
    void setAuthRecord(Platform::KonsaRecordPtr record);

    // The write road of the switch and picker callbacks. Returns at once; `completion` runs once
    // when the write is over. On the server road the value written is `authorizationValue`; on
    // the older road (record version 1) it is `enabled`. `detailsView` runs on the GUI thread once
    // the server took a grant. When nothing could be stored, the control goes back to its stored
    // value.
    void onAction(bool enabled, int authorizationValue, std::function<void()> detailsView, Completion completion);

    static std::optional<int> accessLevelForRecord(const Platform::KonsaRecordPtr& record);
    static bool recordGrantsAccess(const Platform::KonsaRecordPtr& record);
    static PrivacyStateValue privacyStateForRecord(const Platform::KonsaRecordPtr& record);
    static QString localizedAccessText(const ApplicationKonsaAuthItem& item);

signals:
    void accessLevelChanged();

private:
    static RowValues rowValues(const Platform::KonsaRecordPtr& record, const std::optional<QString>& detailsButtonTitle,
                               bool hideControl, PrivacyControlType controlType, bool detailsButtonAlwaysEnabled);
    enum class WriteOutcome { written, failed, nothingWritten };
    QCoro::Task<> runAction(bool enabled, int authorizationValue, std::function<void()> detailsView,
                            Completion completion);
    // The write of a version-1 record: grants or revokes by bundle identifier or path (off the GUI thread).
    static WriteOutcome olderRoadWrite(std::shared_ptr<Platform::KonsaService> konsa,
                                       std::shared_ptr<Platform::Workspace> workspace, Platform::KonsaIdentity subject,
                                       QString service, QString appPath, bool enabled, QString locNameKey);
    // Puts the switch or picker back to what the database holds, without calling a handler.
    void revertControl(bool enabled);
    void storeAccessLevel(int level);
    // The record's managed flag and standard-user flag, as the row's lock and notice.
    void takeRecordFlags();
    void accessWriteFinished(quint64 generation, int level, bool succeeded);

    const bool m_hasPicker;
    const QString m_konsaService;
    const AccessMap m_applyAccessMap;
    const bool m_wantsStatus;
    const QString m_locNameKey;
    Platform::KonsaRecordPtr m_authRecord;
    int m_accessLevel = 0;
    // The level the database is known to hold, and the write that last set or tried to set it.
    int m_storedAccessLevel = 0;
    quint64 m_accessWriteGeneration = 0;
    quint64 m_storedAccessGeneration = 0;
};
