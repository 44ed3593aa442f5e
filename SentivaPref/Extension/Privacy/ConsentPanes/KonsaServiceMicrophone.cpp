#include "KonsaServiceMicrophone.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Microphone"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("MICROPHONE");
//% "Allow the applications below to access your microphone."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("MICROPHONE_SUMMARY");
} // namespace

KonsaServiceMicrophone::KonsaServiceMicrophone(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceMicrophone, QStringLiteral("MICROPHONE"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.microphone")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Microphone")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
