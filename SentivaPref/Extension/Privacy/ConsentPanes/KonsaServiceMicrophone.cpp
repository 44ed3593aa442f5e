#include "KonsaServiceMicrophone.h"

#include "Privacy/ConsentPanes/PrivacyIndicator.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Microphone"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("MICROPHONE");
//% "The apps switched on below may use the microphone."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("MICROPHONE_SUMMARY");
//% "No app has asked to use the microphone yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("MICROPHONE_EMPTY_APP_LIST");
//% "“%1” can use the microphone after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("MICROPHONE_QUIT_ALLOW_TITLE");
//% "“%1” can keep using the microphone until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("MICROPHONE_QUIT_REVOKE_TITLE");
} // namespace

KonsaServiceMicrophone::KonsaServiceMicrophone(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceMicrophone, QStringLiteral("MICROPHONE"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.microphone")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Microphone")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}

ServiceContentView KonsaServiceMicrophone::trailingView() const
{
    return PrivacyIndicator::toggleView();
}
