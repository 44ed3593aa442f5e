#include "PrivacyLocalNetworkService.h"

namespace {
//% "Local Network"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCAL_NETWORK");
} // namespace

PrivacyLocalNetworkService::PrivacyLocalNetworkService(QObject* parent)
    : PrivacyService(QStringLiteral("LOCAL_NETWORK"), IconSource::named(QStringLiteral("privacy-localnetwork")),
                     /*hiddenWhenEmpty*/ false, std::nullopt, std::nullopt, parent)
{
}
