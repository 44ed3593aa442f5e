#include "KonsaServiceAccessibility.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

namespace {
//% "Accessibility"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ACCESSIBILITY");
//% "Allow the applications below to control your computer."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("ACCESSIBILITY_SUMMARY");
} // namespace

KonsaServiceAccessibility::KonsaServiceAccessibility(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceAccessibility, QStringLiteral("ACCESSIBILITY"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.accessibility")),
                   /*promptToQuitRunningApps*/ false, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Accessibility")},
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ false, parent)
{
}
