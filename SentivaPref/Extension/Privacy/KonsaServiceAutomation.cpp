#include "KonsaServiceAutomation.h"

#include "Privacy/KonsaServiceIDs.h"

namespace {
//% "Automation"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("AUTOMATION");
} // namespace

KonsaServiceAutomation::KonsaServiceAutomation(QObject* parent)
    : KonsaServiceWithHierarchy(KonsaServiceID::kKonsaServiceOrvaneEvents, QStringLiteral("AUTOMATION"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.automation")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Automation")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
}
