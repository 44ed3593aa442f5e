#pragma once

#include "Privacy/Framework/PrivacyService.h"

#include <qcoro/qcorotask.h>

#include <optional>

// The cloud-search report.
class CloudSearchReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isReportVisible READ isReportVisible NOTIFY statusChanged)
    Q_PROPERTY(bool isReportOn READ isReportOn NOTIFY statusChanged)

public:
    // The platform's status of the report.
    enum class Status { hidden, visibleOff, visibleOn };
    Q_ENUM(Status)

    // The report's status as the platform keeps it: "Status" = "hidden", "off" or "on".
    static const QString kStatusDomain;  // "com.orvane.nimbrasearchreport"

    explicit CloudSearchReportService(QObject* parent = nullptr);

    // None until the platform has answered.
    const std::optional<Status>& status() const { return m_status; }
    void setStatus(const std::optional<Status>& status);
    bool isReportVisible() const { return m_status && *m_status != Status::hidden; }
    bool isReportOn() const { return m_status == Status::visibleOn; }

    // Asks the platform for the status (off the GUI thread) and stores the answer.
    QCoro::Task<> loadStatus();

signals:
    void statusChanged();

private:
    std::optional<Status> m_status;
};
