#pragma once

#include "Privacy/Framework/PrivacyService.h"
#include "ReportDurationUIState.h"
#include "Support/SerialQueue.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace Platform {
class IntelligenceReportStore;
}

// The intelligence report: whether the device may keep it, how long the platform's report store
// keeps it (the duration the page's picker shows and writes), and whether a profile forbids
// changing it.
//
// The store is read and written off the GUI thread, one call after the other in the order they
// were made, so that a read after a write sees it.
class OrvaneIntelligenceReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)
    Q_PROPERTY(ReportDurationUIState duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QList<double> durationOptions READ durationOptions NOTIFY durationChanged)
    Q_PROPERTY(bool isAllowed READ isAllowed NOTIFY isAllowedChanged)

public:
    // The offered durations, in the picker's order: 15 minutes, 7 days, off.
    static const QList<double> standardDurations;

    explicit OrvaneIntelligenceReportService(QObject* parent = nullptr);
    ~OrvaneIntelligenceReportService() override;

    // The platform's report store.
    const std::shared_ptr<Platform::IntelligenceReportStore>& report() const { return m_report; }

    bool isAvailable() const { return m_isAvailable; }
    const ReportDurationUIState& duration() const { return m_duration; }
    // Every assignment is followed by applyDuration().
    void setDuration(const ReportDurationUIState& state);
    // The picker's values: the standard ones, after the committed value when it is none of them.
    QList<double> durationOptions() const;
    // Writes the committed duration to the store when the state is settled. A write the store
    // refuses is logged and the stored value read back, so that the picker shows it again.
    void applyDuration();

    // isIntelligenceReportAllowed() as last read (by refresh() and when the page appears).
    bool isAllowed() const { return m_isAllowed; }
    // False only when a profile forces "allowOrvaneIntelligenceReport" of
    // "com.orvane.applicationaccess" to a Boolean false. Reads the platform: not on the GUI thread.
    static bool isIntelligenceReportAllowed();

    // Re-reads eligibility, whether the report is allowed, and the stored duration, which becomes
    // the state (d, d) without being written again.
    QCoro::Task<> refresh();
    // The page appears: whether the report is allowed is read again.
    QCoro::Task<> readAllowed();

    ServiceContentView contentView() override;

signals:
    void isAvailableChanged();
    void durationChanged();
    void isAllowedChanged();

private:
    // Writes the state's committed value on the store's queue.
    QCoro::Task<> write(ReportDurationUIState written);
    // A state read from the store: shown, never written back.
    void setStoredDuration(double seconds);
    void setAllowed(bool allowed);

    std::shared_ptr<Platform::IntelligenceReportStore> m_report;
    bool m_isAvailable = false;
    bool m_isAllowed = true;
    ReportDurationUIState m_duration;
    // The store's calls, in order.
    SerialQueue m_storeQueue;
};
