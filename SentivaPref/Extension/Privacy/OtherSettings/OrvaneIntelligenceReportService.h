#pragma once

#include "Privacy/Framework/PrivacyService.h"
#include "ReportDurationUIState.h"

#include <qcoro/qcorotask.h>

// The intelligence report.
class OrvaneIntelligenceReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)
    Q_PROPERTY(ReportDurationUIState* duration READ duration CONSTANT)
    Q_PROPERTY(bool isAllowed READ isAllowed NOTIFY isAllowedChanged)

public:
    // The report store: "Eligible" (the device may keep the report), "Duration" (seconds).
    static const QString kReportStoreDomain;  // "com.orvane.intelligencereport"

    explicit OrvaneIntelligenceReportService(QObject* parent = nullptr);

    bool isAvailable() const { return m_isAvailable; }
    ReportDurationUIState* duration() const { return m_duration; }
    // isIntelligenceReportAllowed() as last read by refresh().
    bool isAllowed() const { return m_isAllowed; }

    // False only when a profile forces "allowOrvaneIntelligenceReport" of
    // "com.orvane.applicationaccess" to false. Reads the platform: not on the GUI thread.
    static bool isIntelligenceReportAllowed();

    // Re-reads eligibility, whether the report is allowed and the committed duration.
    QCoro::Task<> refresh();

signals:
    void isAvailableChanged();
    void isAllowedChanged();

private:
    bool m_isAvailable = false;
    bool m_isAllowed = true;
    ReportDurationUIState* m_duration;
};
