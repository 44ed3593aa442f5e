#include "PrivacyAnalyticsService.h"

namespace {
//% "Analytics & Improvements"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ANALYTICS");
} // namespace

PrivacyAnalyticsService::PrivacyAnalyticsService(QObject* parent)
    : PrivacyService(QStringLiteral("ANALYTICS"), IconSource::named(QStringLiteral("privacy-analytics")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Analytics")}, std::nullopt, parent)
{
}
