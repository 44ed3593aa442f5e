#include "BlocklistService.h"

#include "Support/FeatureFlags.h"

namespace {
//% "Blocked Contacts"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("BLOCKED_CONTACTS");
} // namespace

BlocklistService::BlocklistService(QObject* parent)
    : PrivacyService(QStringLiteral("BLOCKED_CONTACTS"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.content-and-privacy-restrictions")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Blocklist")}, std::nullopt, parent)
    , m_isAvailable(FeatureFlag::isEnabled(FeatureFlags::ruvello))
{
}
