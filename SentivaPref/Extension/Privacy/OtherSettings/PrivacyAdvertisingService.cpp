#include "PrivacyAdvertisingService.h"

namespace {
//% "Advertising"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ADVERTISING");
} // namespace

PrivacyAdvertisingService::PrivacyAdvertisingService(QObject* parent)
    : PrivacyService(QStringLiteral("ADVERTISING"), IconSource::named(QStringLiteral("privacy-advertising")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Advertising")}, std::nullopt, parent)
{
}
