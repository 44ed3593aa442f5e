/*
 * Ties the block list to its page. The view model starts reading while the service is being built,
 * and each rules-changed notification makes it read again. contentView pairs the QML page with
 * that same model, so the page shows what has been read so far.
 */
#include "BlocklistService.h"

#include "BlocklistViewModel.h"
#include "PaneEngine.h"
#include "Support/FeatureFlags.h"
#include "Platform/BlockList.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"

namespace {
//% "Blocked Contacts"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("BLOCKED_CONTACTS");
} // namespace

BlocklistService::BlocklistService(QObject* parent)
    : PrivacyService(QStringLiteral("BLOCKED_CONTACTS"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.content-and-privacy-restrictions")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Blocklist")}, std::nullopt, parent)
    , m_isAvailable(FeatureFlag::isEnabled(FeatureFlags::ruvello))
    , m_blocklistViewModel(new BlocklistViewModel(this))
{
    Platform::localCenter().addObserver(Platform::BlockList::kRulesChangedNotification, this,
                                        [this](const QString&, const QVariantMap&) { _handleBlockListUpdate(); });
}

ServiceContentView BlocklistService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/Blocklist/BlocklistView.qml")),
            m_blocklistViewModel};
}

void BlocklistService::_handleBlockListUpdate()
{
    // The returned task is dropped and runs on by itself; when notifications come close together,
    // only the newest read is applied.
    m_blocklistViewModel->reload();
}
