#include "CloudSearchReportService.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QString CloudSearchReportService::kStatusDomain = QStringLiteral("com.orvane.nimbrasearchreport");

namespace {
//% "Nimbra Search Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("NIMBRA_SEARCH_REPORT");
} // namespace

CloudSearchReportService::CloudSearchReportService(QObject* parent)
    : PrivacyService(QStringLiteral("NIMBRA_SEARCH_REPORT"), IconSource::iconType(QStringLiteral("com.orvane.application-icon.nimbra")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NimbraSearchReport")}, std::nullopt, parent)
{
}

void CloudSearchReportService::setStatus(const std::optional<Status>& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

QCoro::Task<> CloudSearchReportService::loadStatus()
{
    QPointer<CloudSearchReportService> self(this);
    const QString text = co_await QtConcurrent::run(
        [] { return Platform::defaults().value(kStatusDomain, QStringLiteral("Status")).toString(); });
    if (!self)
        co_return;
    if (text == QLatin1String("on"))
        setStatus(Status::visibleOn);
    else if (text == QLatin1String("off"))
        setStatus(Status::visibleOff);
    else
        setStatus(Status::hidden);
}
