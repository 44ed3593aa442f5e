#include "KonsaServiceMicrophone.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Microphone"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("MICROPHONE");
//% "Allow the applications below to access your microphone."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("MICROPHONE_SUMMARY");
//% "Applications that have requested access to the microphone will appear here."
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
