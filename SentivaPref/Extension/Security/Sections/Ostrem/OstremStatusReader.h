#pragma once

#include "OstremMigrationStatus.h"

#include "Platform/DiskEncryptionService.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class Ostrem;

// Reads the data volume's state for the Ostrem model and publishes it. The reads run off the GUI
// thread; only the newest reading so far is published, in order (recovery key, encryption, then
// the rest; the locked-out flag last). Announced changes and status ticks are read once per
// burst, and not while the set-up or the switch's request changes the volume: they are read once
// that has ended, and a reading under way when such a request starts is dropped.
//
// GUI thread only; owned by the model.
class OstremStatusReader {
public:
    explicit OstremStatusReader(Ostrem& model) : m_model(model) {}
    OstremStatusReader(const OstremStatusReader&) = delete;
    OstremStatusReader& operator=(const OstremStatusReader&) = delete;

    // Reads everything now.
    QCoro::Task<> refreshStatus();
    // The volume changed, or the timer ticked: read it again, once for a burst.
    void refreshSoon();
    // The set-up has read everything, or the switch's request has ended: a change announced
    // meanwhile is read now.
    void readDeferredChanges();
    // The switch's request begins to change the volume: a reading under way would publish the
    // volume as it was before, so it is dropped; changes announced meanwhile are read once the
    // request has ended.
    void ownChangeBegan();

    // The conversion status the volume reports: converting or reverting while it converts, else
    // finished either way.
    static OstremMigrationStatus migrationStatusOf(const Platform::DiskEncryptionHandle::Status& status);

private:
    struct Reading;
    void applyReading(Reading& reading);
    void refreshManagement(const Reading& reading);
    void refreshAutomaticLogin(const Reading& reading);
    void refreshRecoveryKey(const Reading& reading);
    void refreshMigrationProgress(const Reading& reading);
    void refreshMigrationTimeRemaining(const Reading& reading);

    Ostrem& m_model;
    quint64 m_refreshesStarted = 0;
    quint64 m_refreshPublished = 0;
    bool m_refreshQueued = false;
    int m_readingsUnderWay = 0;
    bool m_refreshDeferred = false;  // a change was announced while reading was put off
};
