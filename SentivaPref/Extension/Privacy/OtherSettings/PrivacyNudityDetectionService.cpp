#include "PrivacyNudityDetectionService.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QString PrivacyNudityDetectionService::kPreferencesDomain = QStringLiteral("com.orvane.sensitivecontent");

namespace {
//% "Sensitive Content Warning"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("Sensitive Content Warning");

bool boolValue(const QVariant& value, bool fallback)
{
    return value.isValid() ? value.toBool() : fallback;
}
} // namespace

PrivacyNudityDetectionService::PrivacyNudityDetectionService(QObject* parent)
    : PrivacyService(QStringLiteral("Sensitive Content Warning"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.sensitive-content")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NudityDetection")}, std::nullopt, parent)
{
}

QString PrivacyNudityDetectionService::mainFooterText() const
{
    //% "Sensitive Content Warning is controlled by content restrictions on this device."
    return qtTrId("SENSITIVE_CONTENT_MAIN_FOOTER");
}

QCoro::Task<> PrivacyNudityDetectionService::refreshNudityDetection(bool updateAvailability)
{
    struct Reading {
        bool available = true;
        bool rowEnabled = true;
        bool enabled = false;
    };
    QPointer<PrivacyNudityDetectionService> self(this);
    const Reading reading = co_await QtConcurrent::run([] {
        auto& defaults = Platform::defaults();
        Reading r;
        r.available = boolValue(defaults.value(kPreferencesDomain, QStringLiteral("FeatureEnabled")), true);
        r.rowEnabled = boolValue(defaults.value(kPreferencesDomain, QStringLiteral("RowEnabled")), true);
        r.enabled = boolValue(defaults.value(kPreferencesDomain, QStringLiteral("Enabled")), false);
        return r;
    });
    if (!self)
        co_return;
    //% "On"
    const QString onLabel = qtTrId("SENSITIVE_CONTENT_ON");
    //% "Off"
    const QString offLabel = qtTrId("SENSITIVE_CONTENT_OFF");
    const QString label = reading.enabled ? onLabel : offLabel;
    const bool available = updateAvailability ? reading.available : m_isAvailable;
    if (available == m_isAvailable && reading.rowEnabled == m_rowEnabled && label == m_label)
        co_return;
    m_isAvailable = available;
    m_rowEnabled = reading.rowEnabled;
    m_label = label;
    emit stateChanged();
}
