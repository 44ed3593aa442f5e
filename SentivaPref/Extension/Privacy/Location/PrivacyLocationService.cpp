/*
 * Reads and switches the system-wide location setting and keeps the list of apps with their
 * location switches. Requests go to the platform on worker threads, and coroutines bring the
 * answers back to the GUI thread, where they are stored and signalled. Answers can arrive out of
 * order or after the object is gone, so reads and builds carry numbers and the coroutines that
 * touch members after a wait check a QPointer first. Writes share one serial queue. The shown
 * switch follows what the location service reports, not what was requested. appear() ties the
 * model to a page and starts its list build.
 */
#include "PrivacyLocationService.h"

#include "PrivacyLocationSystemService.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "PaneEngine.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/AlertManager.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/PrivacyDisclosures.h"

#include "Platform/DeviceLocatingService.h"
#include "Platform/LocationService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
//% "Location Services"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCATION_SERVICES");
//% "Turn off Location Services?"
[[maybe_unused]] const char* const kWarningTitle = QT_TRID_NOOP("QDL_WARNING_TITLE");
//% "Locari Dovra uses Location Services to find this computer. While Location Services are off, this computer cannot be located."
[[maybe_unused]] const char* const kWarningMessage = QT_TRID_NOOP("QDL_WARNING_MESSAGE");
//% "Turn Off"
[[maybe_unused]] const char* const kTurnOff = QT_TRID_NOOP("TURNOFF");
} // namespace

const QString PrivacyLocationService::kLocationMenuChanged = QStringLiteral("com.orvane.locationmenu.menuchanged");
const QString PrivacyLocationService::kSystemServiceRowID = QStringLiteral("Privacy_SystemServices");
const QString PrivacyLocationService::kLocationServicesDisclosure = QStringLiteral("com.orvane.onboarding.locationservices");

PrivacyLocationService::PrivacyLocationService(QObject* parent)
    : PrivacyService(QStringLiteral("LOCATION_SERVICES"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.location")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Location"), QStringLiteral("Privacy_LocationServices"), kSystemServiceRowID}, std::nullopt, parent)
    , m_systemService(new PrivacyLocationSystemService(this))
{
    // Until this first read answers, isServiceEnabled() is false whatever the real state. The
    // returned task is dropped; a QCoro task runs on regardless.
    readServiceState();
    Platform::distributedCenter().addObserver(kLocationMenuChanged, this,
                                              [this](const QString&, const QVariantMap&) { readServiceState(); });
    // A reveal while the page is up: the page acts on it once the reveal has run (a reveal that
    // opens the page is taken when it appears).
    connect(this, &PrivacyService::scrollToServiceChanged, this, [this] {
        // The connection is queued, so appear() may have taken and cleared the key by the time
        // this runs; the second test then ends it without a second reveal.
        if (!m_shownPage || !scrollToService())
            return;
        revealCheck(scrollToService());
        setScrollToService(std::nullopt);
    }, Qt::QueuedConnection);
}

PrivacyLocationService::~PrivacyLocationService() = default;

// ---- the master switch -----------------------------------------------------------------------

QCoro::Task<> PrivacyLocationService::readServiceState()
{
    // The object can be destroyed during the wait below, so it is reached through this pointer
    // afterwards and not through a bare `this`.
    QPointer<PrivacyLocationService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("location services state"));
    // The number is drawn before the wait, so it records the order in which reads started, not the
    // order in which they answered.
    const quint64 ticket = ++m_stateTicket;
    QFuture<bool> reading = QtConcurrent::run([] { return Platform::location().locationServicesEnabled(); });
    const bool enabled = co_await reading;
    if (self)
        storeServiceState(enabled, ticket);
}

bool PrivacyLocationService::storeServiceState(bool enabled, quint64 ticket)
{
    // If reads 1 and 2 overlap and 2 answers first, the stored ticket becomes 2; the answer of
    // read 1 then fails this test and cannot bring back the older state.
    if (ticket < m_storedStateTicket)
        return false;  // a later read has been stored already
    m_storedStateTicket = ticket;
    if (m_isServiceEnabled != enabled) {
        m_isServiceEnabled = enabled;
        emit isServiceEnabledChanged();
    }
    // The System Services follow the switch's value when it arrives (a page shown before the
    // first read marked them off).
    if (m_systemService->disabled() != m_isServiceEnabled)
        return false;
    // Reached when both flags are equal, which means they are out of step, since one should be the
    // opposite of the other. With the service on and the sheet still marked disabled, both are
    // true, and this clears the mark.
    m_systemService->setDisabled(!m_isServiceEnabled);
    return true;
}

void PrivacyLocationService::setIsServiceEnabled(bool enabled)
{
    // Compares with the last stored value, so a control writing back what it already shows does
    // not bring up an authorization request. While a switch is under way the old value still
    // stands here.
    if (enabled == m_isServiceEnabled)
        return;
    setService(enabled, false);
}

void PrivacyLocationService::setService(bool enabled, bool fromAlert)
{
    // The authorization answer may come after this object has gone, so the callbacks hold a
    // guarded pointer.
    QPointer<PrivacyLocationService> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, enabled, fromAlert](std::shared_ptr<Platform::Authorization> authorization,
                                   std::optional<Platform::Error> error, QWindow*) {
            if (error || !authorization) {
                qCCritical(lcSharedLog).noquote()
                    << "error: " + (error ? error->description() : QStringLiteral("no authorization"));
                // Nothing has been changed up to this point, so a refused or failed authorization
                // leaves the stored state as it was.
                return;
            }
            // Posting to the application object makes the next step run from that object's event
            // loop, whichever thread delivers the authorization. The object is tested there, just
            // before use.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, enabled, fromAlert, authorization] {
                    if (self)
                        self->presentLocariWarning(enabled, fromAlert, authorization);
                },
                Qt::QueuedConnection);
        });
}

// Decides whether a switch-off needs a confirmation first. Switching on goes straight to the
// write. The authorization is taken by value so that it outlives the wait for the device-locating
// state.
QCoro::Task<> PrivacyLocationService::presentLocariWarning(bool enabled, bool fromAlert,
                                                           std::shared_ptr<Platform::Authorization> authorization)
{
    QPointer<PrivacyLocationService> self(this);
    if (!enabled) {
        QFuture<bool> asking = QtConcurrent::run([] { return Platform::deviceLocating().isEnabled(); });
        const bool locating = co_await asking;
        if (!self)
            co_return;
        // Without the fromAlert test the warning would come back for ever: "Turn Off" leads here
        // again through setService(false, true) while device locating is still on.
        if (locating && !fromAlert) {
            // Every attempt asks anew; turning off from the warning asks for authorization again.
            AlertDescription warning;
            warning.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            warning.title = QStringLiteral("QDL_WARNING_TITLE");
            warning.message = QStringLiteral("QDL_WARNING_MESSAGE");
            warning.primaryButtonTitle = QStringLiteral("TURNOFF");
            warning.primaryAction = [self] {
                if (self)
                    self->setService(false, true);
            };
            // The list shows the warning, but the page whose switch asked for it owns it: when that
            // page goes, it goes too, as its Cancel (nothing changes), so that "Turn Off" never acts
            // for a page no longer shown. The quit prompts of the consent services may stay: the
            // change they follow is stored already, and they only offer to restart an app.
            m_warnings.append(warning.id);
            // Several warnings can be queued for one page; the unique connection keeps
            // withdrawWarnings() from being connected once per warning.
            if (m_shownPage)
                connect(m_shownPage, &QObject::destroyed, this, &PrivacyLocationService::withdrawWarnings,
                        Qt::UniqueConnection);
            // The description is moved away here, which is why its id had to be noted beforehand.
            AlertManager::shared().enqueue(std::move(warning));
            co_return;
        }
    }
    switchLocationServices(enabled, std::move(authorization));
}

QCoro::Task<> PrivacyLocationService::switchLocationServices(bool enabled,
                                                             std::shared_ptr<Platform::Authorization> authorization)
{
    QPointer<PrivacyLocationService> self(this);
    // Taken before the write, because a location menu notification may store the new state during
    // the settle delay. publishServiceState() could not see from the member alone that anything
    // had changed.
    const bool before = m_isServiceEnabled;
    // The worker holds its own reference to the authorization, so it stays valid until the write
    // has run, however long the queue is.
    QFuture<bool> switching = m_writes.run([enabled, authorization] {
        return Platform::location().setLocationServicesEnabled(enabled, authorization);
    });
    const bool taken = co_await switching;
    // A refused write is logged and the read-back still follows, so the page ends up with the
    // service's own answer in either case.
    if (!taken)
        qCWarning(lcSharedLog).noquote() << QStringLiteral("The location service did not switch location services %1")
                                                .arg(QLatin1String(enabled ? "on" : "off"));
    if (!self)
        co_return;
    // The location service takes a moment; then what it reports is shown.
    Platform::clock().singleShot(kSwitchSettleDelay, this, [this, before] { publishServiceState(before); });
}

QCoro::Task<> PrivacyLocationService::publishServiceState(bool before)
{
    QPointer<PrivacyLocationService> self(this);
    const quint64 ticket = ++m_stateTicket;
    QFuture<bool> reading = QtConcurrent::run([] { return Platform::location().locationServicesEnabled(); });
    const bool reported = co_await reading;
    if (!self)
        co_return;
    // False means the stored answer was stale or the flag was already right, so the System
    // Services have not been refreshed yet. Setting the flag here does that, and testing the
    // result avoids doing it twice.
    if (!storeServiceState(reported, ticket))
        m_systemService->setDisabled(!m_isServiceEnabled);
    // Observers hear of a switch that took effect; if the service reports the same state as before
    // the write, nothing is posted.
    if (m_isServiceEnabled != before)
        Platform::localCenter().post(PrivacyServicesProvider::kLocationServicesStateChanged);
}

// ---- app status ------------------------------------------------------------------------------

void PrivacyLocationService::registerAppStatusNotification()
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("notifyToken: %1").arg(m_notifyToken);
    // Zero stands for "not registered". appear() calls this each time a page comes up, and a
    // second observer would run onAppStatus() twice per post.
    if (m_notifyToken != 0)
        return;
    m_notifyToken = Platform::systemCenter().addObserver(Platform::LocationService::kAppStatusNotification, this,
                                                         [this](const QString&, const QVariantMap&) { onAppStatus(); });
}

void PrivacyLocationService::onAppStatus()
{
    qCInfo(lcSharedLog).noquote() << Platform::LocationService::kAppStatusNotification;
    if (!m_updateAppStatusTimer)
        m_updateAppStatusTimer = Platform::clock().createTimer(kAppStatusDelay, /*repeating*/ false, this,
                                                               [this] { updateAppStatus(); });
    // Posts at 0, 400 and 900 ms lead to a single update at about 1900 ms, because each start
    // cancels the wait before it.
    m_updateAppStatusTimer->start();  // a pending update starts over
}

void PrivacyLocationService::updateAppStatus()
{
    qCDebug(lcSharedLog).noquote() << "";
    // Merging keeps the row objects where it can, so a status change does not rebuild the list
    // under the user. No page is given, so the result is shown whether or not one is up.
    refreshAppList(Publish::merge);
}

// ---- the app list ----------------------------------------------------------------------------

QCoro::Task<LocationAppList> PrivacyLocationService::buildAppList()
{
    // Builder and paths are created inside the worker, since LocationFixedPaths::current() is
    // itself a platform call that must stay off the GUI thread.
    QFuture<LocationAppList> building = QtConcurrent::run([] {
        LocationAppListBuilder builder(LocationFixedPaths::current());
        return builder.build(Platform::clock().now());
    });
    const LocationAppList list = co_await building;
    co_return list;
}

QCoro::Task<> PrivacyLocationService::loadAppList(std::function<void()> completion)
{
    return refreshAppList(Publish::replace, std::nullopt, std::move(completion));
}

// Both roads to the list, replacing and merging, run through here. The completion is registered
// before the build starts, so it is on record even if another build overtakes this one at once.
QCoro::Task<> PrivacyLocationService::refreshAppList(Publish publish, std::optional<QPointer<QObject>> page,
                                                     std::function<void()> completion)
{
    QPointer<PrivacyLocationService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("app list of ") + name());
    const quint64 generation = m_builds.begin(std::move(completion));
    QCoro::Task<LocationAppList> building = buildAppList();
    const LocationAppList list = co_await building;
    // One that a newer build overtook is completed when that one publishes.
    if (!self || !m_builds.isLatest(generation))
        co_return;
    // Three cases: no page was named, and the list is shown; the page is still there, and it is
    // shown; the named page has gone, and the list is dropped. The completions are released below
    // in all three.
    if (!page || *page) {
        // The icon is set once: later builds find the URL filled and leave it, so the signal is
        // not repeated on each refresh.
        if (list.settingsApplication && m_systemServicesImage.isEmpty()) {
            m_systemServicesImage = ApplicationItem::iconUrl(*list.settingsApplication);
            emit systemServicesImageChanged();
        }
        // Placed after the check for the latest build, so an overtaken build adds no client to the
        // sheet.
        for (const auto& [path, authorized] : list.wifiCallingClients)
            m_systemService->addWifiCallingService(path, authorized);
        if (publish == Publish::replace)
            replaceAppList(list.rows);
        else
            mergeAppList(list.rows);
    }
    m_builds.published(generation);
}

// Turns one built value into a row object owned by this service. Its switch writes by bundle
// identifier or client path, which are copied into the action because `values` does not outlive
// the call.
ApplicationItem* PrivacyLocationService::makeRow(const LocationAppRow& values)
{
    ApplicationItem::RowValues rowValues;
    rowValues.enabled = values.authorized;
    rowValues.recentlyAccessed = values.recentlyAccessed;
    rowValues.whiteListed = values.whiteListed;
    rowValues.missing = values.missing;
    auto* row = new ApplicationItem(values.path, values.name, /*isLocked*/ false, /*isHeader*/ false, rowValues, this);
    QPointer<PrivacyLocationService> self(this);
    QPointer<ApplicationItem> item(row);
    row->setOnAction([self, item, bundleIdentifier = values.bundleIdentifier, path = values.clientPath](
                         bool enabled, PrivacyItem::Completion completion) {
        if (!self) {
            // The completion runs even when the service has gone, so the row is not left waiting
            // for its change to end.
            completion();
            return;
        }
        // The row may be replaced while the write waits in the queue, hence its own guarded
        // pointer. If switching on is refused and the row still shows on, it goes back to off; if
        // a merge has already changed it, it is left alone.
        self->setAppAuthorization(enabled, bundleIdentifier, path, [item, enabled, completion](bool taken) {
            // Not taken: the switch shows what is stored again.
            if (!taken && item && item->_enabled() == enabled)
                item->set_enabled(!enabled);
            completion();
        });
    });
    return row;
}

void PrivacyLocationService::replaceAppList(const QList<LocationAppRow>& rows)
{
    // A copy and not a reference, because setAppList() below changes what appList() returns and
    // the old rows are still needed.
    const QList<ApplicationItem*> old = appList();
    QList<ApplicationItem*> made;
    made.reserve(rows.size());
    for (const LocationAppRow& values : rows)
        made.append(makeRow(values));
    setAppList(made);
    // The old rows are retired after the new list is in place, so the list does not refer to
    // retired rows in between.
    retireRowsLeaving(old);
    setAppListIsReady(true);
}

void PrivacyLocationService::mergeAppList(const QList<LocationAppRow>& rows)
{
    const QList<ApplicationItem*>& shown = appList();
    if (shown.size() != rows.size()) {
        replaceAppList(rows);
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (shown.at(i)->path() != rows.at(i).path) {
            // Paths are compared position by position, so the same apps in another order count as
            // a different list: A, B against B, A is replaced at index 0. The return matters, as
            // `shown` refers to the list just exchanged.
            replaceAppList(rows);
            return;
        }
    }
    // The same apps in the same order: the rows stay and take the new states.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ApplicationItem* row = shown.at(i);
        const LocationAppRow& values = rows.at(i);
        row->setRecentlyAccessed(values.recentlyAccessed);
        // A row whose change is in flight shows that change until it is over.
        if (row->_enabled() != values.authorized && !row->processing())
            row->set_enabled(values.authorized);
    }
    setAppListIsReady(true);
}

// Touches no member after the wait, so it needs no guard and `done` is told the result even if the
// service has gone. The arguments are copies, since the caller's values may be gone when the
// queued write runs.
QCoro::Task<> PrivacyLocationService::setAppAuthorization(bool enabled, std::optional<QString> bundleIdentifier,
                                                          std::optional<QString> path, std::function<void(bool)> done)
{
    QFuture<bool> writing = m_writes.run([enabled, bundleIdentifier, path] {
        Platform::LocationService& location = Platform::location();
        return bundleIdentifier ? location.setAuthorizationForBundleIdentifier(enabled, *bundleIdentifier)
                                : location.setAuthorizationForBundlePath(enabled, path);
    });
    const bool taken = co_await writing;
    // Observers are told before `done` runs, and a refused write posts nothing because the stored
    // state did not change.
    if (taken)
        Platform::localCenter().post(PrivacyServicesProvider::kLocationServicesStateChanged);
    else
        qCWarning(lcSharedLog).noquote() << "The location service did not change the location authorization of "
                                                + bundleIdentifier.value_or(path.value_or(QStringLiteral("an app it cannot name")));
    if (done)
        done(taken);
}

// ---- the page --------------------------------------------------------------------------------

ServiceContentView PrivacyLocationService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/Location/PrivacyLocationServiceView.qml")), this};
}

void PrivacyLocationService::appear(QObject* page)
{
    // Set first, since later steps depend on it: a warning is tied to this page, and the queued
    // reveal handler does nothing without one.
    m_shownPage = page;
    m_systemService->setShownIn(page);
    m_systemService->refresh();
    m_systemService->setDisabled(!m_isServiceEnabled);
    const bool revealed = revealCheck(scrollToService());
    // Cleared once used, so that the next time a page appears the sheet is not opened again by an
    // old request.
    setScrollToService(std::nullopt);
    registerAppStatusNotification();
    // The System Services row moves down as the rows arrive: a reveal scrolls to it again then.
    QPointer<PrivacyLocationService> self(this);
    QPointer<QObject> shownPage(page);
    refreshAppList(Publish::replace, shownPage, [self, shownPage, revealed] {
        if (revealed && self && shownPage)
            emit self->scrollToRow(kSystemServiceRowID);
    });
    if (!m_disclosureTitleAsked)
        loadDisclosureButtonTitle();
}

void PrivacyLocationService::withdrawWarnings()
{
    // The member is emptied before the loop, so a call coming back here during a withdrawal finds
    // no ids left to handle.
    for (const QString& id : std::exchange(m_warnings, {}))
        AlertManager::shared().withdraw(id);
}

bool PrivacyLocationService::revealCheck(const std::optional<QString>& key)
{
    // The service is also registered under keys such as "Privacy_Location"; those bring up the
    // page without opening the sheet, and false tells appear() not to scroll again later.
    if (!key || *key != kSystemServiceRowID)
        return false;
    emit scrollToRow(kSystemServiceRowID);
    m_systemService->setShowSystemServices(true);
    return true;
}

QCoro::Task<> PrivacyLocationService::loadDisclosureButtonTitle()
{
    // Marked before the wait, so a page appearing while the question is open does not ask a second
    // time. The title is thus requested once in the life of the service.
    m_disclosureTitleAsked = true;
    QPointer<PrivacyLocationService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("location disclosure title"));
    QFuture<QString> asking =
        QtConcurrent::run([] { return PrivacyDisclosures::linkButtonTitle({kLocationServicesDisclosure}); });
    const QString title = co_await asking;
    // An empty answer equals the initial value and therefore sends no signal.
    if (!self || title == m_disclosureButtonTitle)
        co_return;
    m_disclosureButtonTitle = title;
    emit disclosureButtonTitleChanged();
}

void PrivacyLocationService::presentDisclosure(QWindow* window)
{
    PrivacyDisclosures::present(window, {kLocationServicesDisclosure});
}
