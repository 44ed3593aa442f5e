#include "PrivacyNudityDetectionService.h"

namespace {
//% "Sensitive Content Warning"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("Sensitive Content Warning");
} // namespace

PrivacyNudityDetectionService::PrivacyNudityDetectionService(QObject* parent)
    : PrivacyService(QStringLiteral("Sensitive Content Warning"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.sensitive-content")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NudityDetection")}, std::nullopt, parent)
{
}
