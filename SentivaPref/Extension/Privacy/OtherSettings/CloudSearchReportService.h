#pragma once

#include "Privacy/Framework/PrivacyService.h"

#include "Platform/CloudSearchReport.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

// The cloud account's search report: whether the main list shows its row, and whether the
// report is on, as the platform's status query last answered. The page is the platform's.
class CloudSearchReportService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isReportVisible READ isReportVisible NOTIFY statusChanged)
    Q_PROPERTY(bool isReportOn READ isReportOn NOTIFY statusChanged)
    Q_PROPERTY(QUrl pageSource READ pageSource CONSTANT)
    Q_PROPERTY(QObject* pageModel READ pageModel CONSTANT)

public:
    using Status = Platform::CloudSearchReport::Status;

    explicit CloudSearchReportService(QObject* parent = nullptr);

    // None until the platform has answered.
    const std::optional<Status>& status() const { return m_status; }
    bool isReportVisible() const { return m_status && *m_status != Status::hidden; }
    bool isReportOn() const { return m_status == Status::visibleOn; }

    // Asks the platform for the status and keeps the answer; a failed query changes nothing.
    QCoro::Task<> loadStatus();

    // The platform's search-report page (CloudSearchReportView.qml shows it); an empty source
    // when the platform has none.
    QUrl pageSource() const;
    QObject* pageModel() const;

    ServiceContentView contentView() override;

signals:
    void statusChanged();

private:
    std::optional<Status> m_status;
};
