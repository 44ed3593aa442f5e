/*
 * Shows and writes the personalized-advertising setting, and supplies the title and sheet of the
 * about button. Platform calls for the setting run on one serial queue, and the coroutines publish
 * the results once they resume. A switch change is shown at once and written afterwards; m_changes
 * numbers these changes, so that an older read or an older failed write does not replace a newer
 * choice. m_storedPersonalizedAds is the value a failed write falls back to.
 */
#include "PrivacyAdvertisingService.h"

#include "PaneEngine.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/PrivacyDisclosures.h"

#include "Platform/AdTracking.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
//% "Advertising"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ADVERTISING");

// Carries the three values of one queued read back together, so that no write can fall between
// them.
struct TrackingState {
    bool personalizedAds = false;
    bool switchShown = false;
    bool switchUsable = false;
};

} // namespace

const QString PrivacyAdvertisingService::kAdvertisingDisclosure = QStringLiteral("com.orvane.onboarding.advertising");
const QString PrivacyAdvertisingService::kAboutButtonFallback = QStringLiteral("About Orvane Advertising & Privacy...");

PrivacyAdvertisingService::PrivacyAdvertisingService(QObject* parent)
    : PrivacyService(QStringLiteral("ADVERTISING"), IconSource::named(QStringLiteral("privacy-advertising")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Advertising")}, std::nullopt, parent)
{
    // Both calls only start their work; until they finish, the switch is off and hidden and the
    // title is the fallback.
    loadAboutButtonTitle();
    refresh();
    // Another process changed the preference: the page shows what the settings now hold.
    Platform::distributedCenter().addObserver(QString::fromLatin1(Platform::AdTracking::personalizedAdsChangedNotification),
                                              this, [this](const QString&, const QVariantMap&) { refresh(); });
}

PrivacyAdvertisingService::~PrivacyAdvertisingService() = default;

ServiceContentView PrivacyAdvertisingService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/PrivacyAdvertisingServiceView.qml")), this};
}

QCoro::Task<> PrivacyAdvertisingService::refresh()
{
    QPointer<PrivacyAdvertisingService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("advertising settings"));
    // Taken before the read is queued. If the switch is changed while the read runs, say from 0 to
    // 1, the numbers differ below and the value read is dropped.
    const quint64 change = m_changes;
    QFuture<TrackingState> reading = m_queue.run([] {
        const Platform::AdTracking& tracking = Platform::adTracking();
        return TrackingState{tracking.personalizedAds(), tracking.isPersonalizedAdsSwitchShown(),
                             tracking.isPersonalizedAdsSwitchUsable()};
    });
    const TrackingState state = co_await reading;
    if (!self)
        co_return;
    // A change of the switch made meanwhile is shown until its own write has answered.
    if (change == m_changes) {
        m_storedPersonalizedAds = state.personalizedAds;
        showPersonalizedAds(state.personalizedAds);
    }
    // The page never writes these two flags, so they are taken from every read, whatever the
    // change number; one signal serves both.
    if (state.switchShown != m_switchShown || state.switchUsable != m_switchUsable) {
        m_switchShown = state.switchShown;
        m_switchUsable = state.switchUsable;
        emit trackingChanged();
    }
}

void PrivacyAdvertisingService::showPersonalizedAds(bool value)
{
    // Changes only the shown value, so reads, switch changes and rollbacks can all use it without
    // starting a write.
    if (std::exchange(m_personalizedAds, value) != value)
        emit personalizedAdsChanged();
}

void PrivacyAdvertisingService::setPersonalizedAds(bool value)
{
    if (value == m_personalizedAds)
        return;
    showPersonalizedAds(value);
    // The number is raised before the write starts, which makes any read already under way
    // outdated.
    writePersonalizedAds(value, ++m_changes);
}

QCoro::Task<> PrivacyAdvertisingService::writePersonalizedAds(bool value, quint64 change)
{
    QPointer<PrivacyAdvertisingService> self(this);
    QFuture<bool> writing = m_queue.run([value] { return Platform::adTracking().setPersonalizedAds(value); });
    const bool stored = co_await writing;
    if (!self)
        co_return;
    if (stored) {
        // Recorded even when a later change is waiting, as that change may need it. If turning on
        // is stored and the following turning off fails, the switch goes back to on.
        m_storedPersonalizedAds = value;
        co_return;
    }
    qCWarning(lcSharedLog).noquote() << "personalizedAds: the ad-tracking settings did not store the change";
    // A later change answers for itself.
    if (change == m_changes)
        showPersonalizedAds(m_storedPersonalizedAds);
}

QCoro::Task<> PrivacyAdvertisingService::loadAboutButtonTitle()
{
    QPointer<PrivacyAdvertisingService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("advertising disclosure title"));
    // Runs on the global thread pool and not on m_queue, since the title needs no order relative
    // to the setting's calls.
    QFuture<QString> reading = QtConcurrent::run([] { return PrivacyDisclosures::linkButtonTitle({kAdvertisingDisclosure}); });
    const QString title = co_await reading;
    // An empty title equals the initial member, so nothing is announced and the getter keeps
    // giving the fallback.
    if (!self || title == m_aboutButtonTitle)
        co_return;
    m_aboutButtonTitle = title;
    emit aboutButtonTitleChanged();
}

void PrivacyAdvertisingService::presentAboutSheet(QWindow* window) const
{
    PrivacyDisclosures::present(window, {kAdvertisingDisclosure});
}
