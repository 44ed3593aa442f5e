/*
 * Keeps the last status the platform gave for the search report and hands out the platform's own
 * page for it. loadStatus() fills the status asynchronously, and the visible and on properties
 * follow from it through statusChanged. The page is looked up on each call and not stored here.
 */
#include "CloudSearchReportService.h"

#include "PaneEngine.h"

#include "Platform/Platform.h"
#include "Platform/PlatformPages.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace {
//% "Nimbra Search Report"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("NIMBRA_SEARCH_REPORT");

std::optional<Platform::PlatformPage> platformPage()
{
    return Platform::platformPages().page(Platform::PlatformPages::kCloudSearchReport);
}
} // namespace

// The first argument is the same text id that kNameKey marks for translation; the two must change
// together.
CloudSearchReportService::CloudSearchReportService(QObject* parent)
    : PrivacyService(QStringLiteral("NIMBRA_SEARCH_REPORT"), IconSource::iconType(QStringLiteral("com.orvane.application-icon.nimbra")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NimbraSearchReport")}, std::nullopt, parent)
{
}

QCoro::Task<> CloudSearchReportService::loadStatus()
{
    // The service can be destroyed while the query is awaited, so members are touched only after
    // this pointer has been checked.
    QPointer<CloudSearchReportService> self(this);
    // Named before it is awaited: no temporary with a destructor lives across the suspension.
    QFuture<Platform::CloudSearchReport::StatusResult> asking = Platform::cloudSearchReport().status();
    const Platform::CloudSearchReport::StatusResult result = co_await asking;
    // A failure keeps what was loaded before.
    if (!self || result.error)
        co_return;
    // An unchanged answer sends no signal, so repeated loads do not disturb the bindings.
    if (m_status == result.status)
        co_return;
    m_status = result.status;
    emit statusChanged();
}

QUrl CloudSearchReportService::pageSource() const
{
    const std::optional<Platform::PlatformPage> page = platformPage();
    return page ? page->source : QUrl();
}

// Looks up the same page as pageSource(); null when the platform has none.
QObject* CloudSearchReportService::pageModel() const
{
    const std::optional<Platform::PlatformPage> page = platformPage();
    return page ? page->model.data() : nullptr;
}

ServiceContentView CloudSearchReportService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/CloudSearchReportView.qml")), this};
}
