#include "KonsaServiceDeveloperTools.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Developer Tools"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("DEV_TOOLS");
//% "Allow the applications below to run software locally that does not meet the system's security policy."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("DEV_TOOLS_SUMMARY");
} // namespace

KonsaServiceDeveloperTools::KonsaServiceDeveloperTools(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceDeveloperTool, QStringLiteral("DEV_TOOLS"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.developer-tools")),
                   /*promptToQuitRunningApps*/ false, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_DevTools")},
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ false, parent)
{
}
