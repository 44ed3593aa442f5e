#include "PrivacyNudityDetectionService.h"

#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/PlatformPages.h"
#include "Platform/SensitiveContentPreferences.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {
//% "Sensitive Content Warning"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("Sensitive Content Warning");
} // namespace

PrivacyNudityDetectionService::PrivacyNudityDetectionService(QObject* parent)
    : PrivacyService(QStringLiteral("Sensitive Content Warning"),
                     IconSource::utType(Platform::sensitiveContent().rowIconIdentifier()),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_NudityDetection")}, std::nullopt, parent)
    , m_preferences(Platform::services().sensitiveContent)
{
    // Every change is read and applied on its own, in order: none is merged with the next. The
    // registration ends with the service.
    Platform::localCenter().addObserver(
        QString::fromLatin1(Platform::SensitiveContentPreferences::effectiveStoreChangedNotification), this,
        [this](const QString&, const QVariantMap&) { refreshNudityDetection(/*updateAvailability*/ false); });
}

// A reading under way still runs; its answer finds the service gone.
PrivacyNudityDetectionService::~PrivacyNudityDetectionService() = default;

PrivacyNudityDetectionService::Reading
PrivacyNudityDetectionService::read(const std::shared_ptr<Platform::SensitiveContentPreferences>& preferences)
{
    Reading reading;
    reading.available = preferences->featureEnabled();
    reading.rowEnabled = preferences->rowEnabled();
    reading.label = preferences->enabledLabel();
    reading.mainFooterText = preferences->mainFooterText();
    return reading;
}

void PrivacyNudityDetectionService::apply(const Reading& reading, bool updateAvailability)
{
    if (updateAvailability) {
        m_isAvailable = reading.available;
        emit isAvailableChanged();
    }
    if (m_mainFooterText != reading.mainFooterText) {
        m_mainFooterText = reading.mainFooterText;
        emit mainFooterTextChanged();
    }
    m_rowEnabled = reading.rowEnabled;
    emit rowEnabledChanged();
    m_label = reading.label;
    emit nudityDetectionEnabledLabelChanged();
}

QCoro::Task<> PrivacyNudityDetectionService::refreshNudityDetection(bool updateAvailability)
{
    QPointer<PrivacyNudityDetectionService> self(this);
    const quint64 ticket = ++m_readsStarted;
    // Named before it is awaited: no temporary with a destructor lives across the suspension.
    QFuture<Reading> reading = m_readQueue.run([preferences = m_preferences] { return read(preferences); });
    const Reading values = co_await reading;
    if (!self)
        co_return;
    if (ticket < m_readsApplied) {
        m_availabilityDue = m_availabilityDue || updateAvailability;
        co_return;
    }
    m_readsApplied = ticket;
    apply(values, std::exchange(m_availabilityDue, false) || updateAvailability);
}

ServiceContentView PrivacyNudityDetectionService::contentView()
{
    // The platform's own settings page, over its shared model.
    if (const std::optional<Platform::PlatformPage> page = Platform::platformPages().page(Platform::PlatformPages::kSensitiveContent))
        return {page->source, page->model};
    return {};
}
