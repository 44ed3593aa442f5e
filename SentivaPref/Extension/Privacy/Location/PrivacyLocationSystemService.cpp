/*
 * Looks up the fixed location clients on a worker thread, turns them into rows, and keeps their
 * switches and recent-use marks in step with the location store. A refresh runs two tracks side by
 * side, a read of the stored switches and a fixed delay, and the recent-use pass starts when both
 * are over, because a mark also depends on the row's switch. Work that wakes under an older
 * refresh number drops its result. Worker threads get copied values, and the coroutines test a
 * guarded self pointer before they touch members again. The same object writes the menu-bar
 * preference and builds the significant-locations dialog.
 */
#include "PrivacyLocationSystemService.h"

#include "LocationFixedPaths.h"
#include "Support/SerialQueue.h"
#include "PrivacyLocationService.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/PreferenceValue.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/LocationService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/SafeFile.h"
#include "Platform/SheetLook.h"
#include "Platform/TelephonyCapabilities.h"
#include "Platform/Workspace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLayout>
#include <QThread>
#include <QThreadPool>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <QtUiTools/QUiLoader>

#include <qcoro/qcorofuture.h>

#include <algorithm>

const QString PrivacyLocationSystemService::kLocationMenuDomain = QStringLiteral("com.orvane.locationmenu");
const QString PrivacyLocationSystemService::kShowSystemServices = QStringLiteral("ShowSystemServices");
// Posted here after a successful preference write and by done(), and observed in the constructor,
// so this object's own posts come back to storeChanged().
const QString PrivacyLocationSystemService::kLocationMenuPrefsChanged =
    QStringLiteral("com.orvane.locationmenu.prefschanged");

PrivacyLocationSystemService::PrivacyLocationSystemService(QObject* parent)
    : QObject(parent), m_serviceListModel(new SystemServiceListModel(this))
{
    // The coroutine starts at once and runs on after its returned task is dropped. The constructor
    // can therefore return before any row exists; m_didLoad tells when the list is ready.
    loadRows();
    // The location daemon's state (a client's authorization, location services, the menu-bar
    // preference) or the location menu changed: an open sheet shows what is stored now.
    Platform::systemCenter().addObserver(kLocationMenuPrefsChanged, this,
                                         [this](const QString&, const QVariantMap&) { storeChanged(); });
    Platform::distributedCenter().addObserver(PrivacyLocationService::kLocationMenuChanged, this,
                                              [this](const QString&, const QVariantMap&) { storeChanged(); });
}

// The form may sit inside a dialog made for it, so the top-level window is deleted and takes the
// form along as its child. Widgets must not be touched once the application object is gone, hence
// the second test.
PrivacyLocationSystemService::~PrivacyLocationSystemService()
{
    // A significant-locations sheet still open goes with its model.
    if (m_meridexViewController && QCoreApplication::instance())
        delete m_meridexViewController->window();
}

// ---- published values ------------------------------------------------------------------------

void PrivacyLocationSystemService::setShowSystemServices(bool show)
{
    if (m_showSystemServices == show)
        return;
    m_showSystemServices = show;
    // The page and the sheet wait on the same token, so closing the sheet drops it only when no
    // page still needs the recent-use mark.
    if (!show && !m_shownIn)
        m_refreshing.reset();
    emit showSystemServicesChanged();
}

void PrivacyLocationSystemService::setMeridexLoadError(bool error)
{
    if (m_meridexLoadError == error)
        return;
    m_meridexLoadError = error;
    emit meridexLoadErrorChanged();
}

void PrivacyLocationSystemService::setDisabled(bool disabled)
{
    if (m_disabled != disabled) {
        m_disabled = disabled;
        emit disabledChanged();
    }
    // Stands outside the test above: the refresh is what carries the value to the rows, and
    // storing the same value again re-reads them too.
    refresh();
}

void PrivacyLocationSystemService::setShownIn(QObject* page)
{
    if (m_shownIn == page)
        return;
    // The old page's end must not drop a token the new page waits on. The null slot removes the
    // lambda connection, which could not be named here.
    if (m_shownIn)
        disconnect(m_shownIn, &QObject::destroyed, this, nullptr);
    m_shownIn = page;
    if (!page)
        return;
    // The page went: what it waited for is no longer shown.
    connect(page, &QObject::destroyed, this, [this] {
        // Qt clears m_shownIn, a QPointer, before this signal is sent, so only the sheet is left
        // to ask about.
        if (!m_showSystemServices)
            m_refreshing.reset();
    });
}

bool PrivacyLocationSystemService::hasRecentlyAccessedService() const
{
    return std::any_of(m_serviceList.begin(), m_serviceList.end(),
                       [](const SystemService* row) { return row->recentlyAccessed(); });
}

// ---- rows --------------------------------------------------------------------------------------

QCoro::Task<> PrivacyLocationSystemService::loadRows()
{
    QPointer<PrivacyLocationSystemService> self(this);
    // The worker builds plain values only. The rows are QObjects with this object as parent, so
    // they are made after the wait, on its own thread.
    QFuture<QList<SystemService::Resolved>> lookingUp = QtConcurrent::run([] {
        const LocationFixedPaths paths = LocationFixedPaths::current();
        const QString significantLocations = paths.significantLocationsBundle();
        QList<SystemService::Resolved> rows;
        for (const LocationFixedPaths::SystemServiceRow& row : paths.systemServiceRows()) {
            // A row with no bundle on this system resolves to nothing and is left out of the list.
            if (std::optional<SystemService::Resolved> resolved =
                    SystemService::resolve(row.nameKey, row.paths, significantLocations))
                rows.append(std::move(*resolved));
        }
        return rows;
    });
    const QList<SystemService::Resolved> found = co_await lookingUp;
    // The object may have been destroyed during the lookup, so no member may be used before this
    // test.
    if (!self)
        co_return;

    QList<SystemService*> rows;
    for (const SystemService::Resolved& resolved : found) {
        SystemService* row = SystemService::make(resolved, this);
        if (row->isSignificantLocations()) {
            row->setOnDetails([self](QWindow* window, PrivacyItem::Completion) -> std::optional<PrivacyItem::DetailsView> {
                if (self)
                    self->presentSignificantLocations(window);
                // The coroutine shows its own dialog, so there is no view to hand back.
                return std::nullopt;
            });
        }
        adopt(row);
        rows.append(row);
    }
    // A Wi-Fi calling row finished before this point was only stored, not listed. Adding it here
    // keeps it last, as when it arrives after the fixed rows.
    if (m_wifiCallingService)
        rows.append(m_wifiCallingService);
    setServiceList(rows);
    // Must be set before the refresh below, which would otherwise only mark itself pending again.
    m_didLoad = true;
    emit didLoadChanged();
    // However many refreshes were asked for during the lookup, one runs now. The flag is cleared
    // before it starts.
    if (std::exchange(m_refreshPending, false))
        refresh();
}

// hasRecentlyAccessedService is computed from the rows on demand, so a change in one row's mark
// has to be passed on as a possible change of the whole.
void PrivacyLocationSystemService::adopt(SystemService* row)
{
    connect(row, &PrivacyItem::recentlyAccessedChanged, this,
            &PrivacyLocationSystemService::hasRecentlyAccessedServiceChanged);
}

// Replaced lists do not delete their rows: those are children of this object and live as long as
// it does. Coroutines that copied an older list can thus still use its pointers while self stands.
void PrivacyLocationSystemService::setServiceList(const QList<SystemService*>& rows)
{
    m_serviceList = rows;
    m_serviceListModel->setRows(rows);
    emit serviceListChanged();
    emit hasRecentlyAccessedServiceChanged();
}

// ---- refresh -----------------------------------------------------------------------------------

void PrivacyLocationSystemService::storeChanged()
{
    // A burst of posts (one change posts on both centres) reads once.
    if (!m_showSystemServices || m_storeRereadQueued)
        return;
    m_storeRereadQueued = true;
    // Posts that arrive before the event loop reaches this call find the flag set and add nothing.
    // The flag is cleared before the reading starts, so a later change is read again. The sheet
    // may have closed in between, hence the second test.
    QMetaObject::invokeMethod(this, [this] {
        m_storeRereadQueued = false;
        if (m_showSystemServices)
            refresh();
    }, Qt::QueuedConnection);
}

void PrivacyLocationSystemService::refresh()
{
    // The open sheet and the page's System Services row show what a refresh reads: they have not
    // loaded until the rows' switches are read and the recent-use pass is done.
    if (m_showSystemServices)
        m_refreshing = PendingLoads::shared().begin(QStringLiteral("System Services sheet"));
    else if (m_shownIn)
        m_refreshing = PendingLoads::shared().begin(QStringLiteral("System Services recent use"));
    // The token is already held at this point, so a sheet or page shown during the row lookup
    // counts as loading until the postponed refresh has finished.
    if (!m_didLoad) {
        m_refreshPending = true;
        return;
    }
    // A new number retires the timer, reading and pass of the refresh before it. If number 4 is
    // still waiting when 5 starts, its timer finds 4 != 5 and does nothing, and only 5 can set the
    // two flags below.
    const quint64 generation = ++m_refreshGeneration;
    m_switchesStored = false;
    m_passDelayElapsed = false;
    for (SystemService* row : std::as_const(m_serviceList))
        row->setDisabled(m_disabled);
    Platform::clock().singleShot(kRecentPassDelay, this, [this, generation] {
        if (generation != m_refreshGeneration)
            return;
        m_passDelayElapsed = true;
        runRecentPassWhenDue(generation);
    });
    readRows(generation);
}

// Reads the preference and the switches in one worker run, then stores them in the rows if no
// newer refresh has begun.
QCoro::Task<> PrivacyLocationSystemService::readRows(quint64 generation)
{
    struct Reading {
        std::optional<bool> showSystemServices;
        QList<bool> authorized;
    };
    QPointer<PrivacyLocationSystemService> self(this);
    // Results are matched to rows by index, so the list is copied before the wait. A Wi-Fi calling
    // row added meanwhile cannot shift them.
    const QList<SystemService*> rows = m_serviceList;
    QList<QList<Platform::Bundle>> bundles;
    for (const SystemService* row : rows)
        bundles.append(row->bundles());
    QFuture<Reading> pending = QtConcurrent::run([bundles] {
        Reading r;
        r.showSystemServices = booleanFromNumber(Platform::defaults().value(kLocationMenuDomain, kShowSystemServices));
        for (const QList<Platform::Bundle>& row : bundles)
            r.authorized.append(SystemService::readAuthorized(row));
        return r;
    });
    const Reading reading = co_await pending;
    if (!self || generation != m_refreshGeneration)
        co_return;
    // If no boolean could be read, locationME keeps its value instead of falling back to off.
    if (reading.showSystemServices && *reading.showSystemServices != m_locationME) {
        m_locationME = *reading.showSystemServices;
        emit locationMEChanged();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row whose change is in flight shows that change until it is over.
        if (!rows.at(i)->processing())
            rows.at(i)->set_enabled(reading.authorized.at(i));
    }
    m_switchesStored = true;
    runRecentPassWhenDue(generation);
}

// Both tracks call this when they end, and the later one starts the pass. If the switches are
// stored after 120 ms, the timer starts it at 500 ms; if the reading takes 800 ms, the timer finds
// m_switchesStored false and the reading starts it. The first call does nothing, so a refresh runs
// one pass.
void PrivacyLocationSystemService::runRecentPassWhenDue(quint64 generation)
{
    if (generation == m_refreshGeneration && m_switchesStored && m_passDelayElapsed)
        updateRecentlyAccessedServices(generation);
}

// Marks a row when one of its clients was used recently and its switch is on. The switch is looked
// at after the wait, so a row turned off during the pass gets no mark.
QCoro::Task<> PrivacyLocationSystemService::updateRecentlyAccessedServices(quint64 generation)
{
    QPointer<PrivacyLocationSystemService> self(this);
    const QList<SystemService*> rows = m_serviceList;
    QList<QStringList> paths;
    for (const SystemService* row : rows)
        paths.append(row->bundlePaths());
    // Copied because the worker must not read members that the GUI thread can change.
    const bool locationOff = m_disabled;
    QFuture<std::optional<QList<bool>>> marking =
        QtConcurrent::run([paths, locationOff]() -> std::optional<QList<bool>> {
            if (locationOff)
                return std::nullopt;
            const std::optional<QVariantMap> clients = Platform::location().clients();
            if (!clients)
                return std::nullopt;
            return SystemService::recentRows(*clients, paths, Platform::clock().now());
        });
    const std::optional<QList<bool>> recent = co_await marking;
    if (!self || generation != m_refreshGeneration)
        co_return;
    // Location off or no clients: nothing is recent.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows.at(i)->setRecentlyAccessed(recent && recent->at(i) && rows.at(i)->enabled());
    // Reached by the newest refresh only. One that was overtaken returns above and leaves the
    // token for its successor.
    m_refreshing.reset();
    emit refreshed();
}

// ---- menu-bar preference and Done ------------------------------------------------------------

void PrivacyLocationSystemService::setLocationME(bool show)
{
    // One change at a time: the flag stays set from the prompt to the end of the write, and
    // further calls are ignored meanwhile. m_locationME keeps the old value until the write has
    // succeeded.
    if (show == m_locationME || m_writingLocationME)
        return;
    m_writingLocationME = true;
    QPointer<PrivacyLocationSystemService> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, show](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error,
                     QWindow*) {
            // Moves the answer to the GUI thread, where self can be tested and used. It is queued
            // on the application object because this one may be gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, show, authorized = authorization && !error] {
                    if (!self)
                        return;
                    if (!authorized) {
                        self->m_writingLocationME = false;  // nothing changes
                        return;
                    }
                    self->writeLocationME(show);
                },
                Qt::QueuedConnection);
        });
}

QCoro::Task<> PrivacyLocationSystemService::writeLocationME(bool show)
{
    QPointer<PrivacyLocationSystemService> self(this);
    QFuture<bool> writing = SerialQueue::of<PrivacyLocationSystemService>().run([show] {
        if (!Platform::administration().writeMachineWideBooleanPreference(show, kShowSystemServices,
                                                                          kLocationMenuDomain))
            return false;
        // Posted after the write has succeeded, so that an observer who reads the preference on
        // this notice finds the new value. A failed write posts nothing.
        Platform::systemCenter().post(kLocationMenuPrefsChanged);
        return true;
    });
    const bool written = co_await writing;
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a failed write does not block the next attempt.
    m_writingLocationME = false;
    if (!written) {
        qCWarning(lcSharedLog).noquote() << "Could not write" << kShowSystemServices << "in" << kLocationMenuDomain;
        co_return;
    }
    // The notice posted by the worker can trigger a refresh that stores the new value first. The
    // comparison then avoids a second signal.
    if (m_locationME != show) {
        m_locationME = show;
        emit locationMEChanged();
    }
}

// Expects an open sheet: the flag is flipped, not set to false.
void PrivacyLocationSystemService::done()
{
    setShowSystemServices(!m_showSystemServices);
    if (std::none_of(m_serviceList.begin(), m_serviceList.end(), [](const SystemService* row) { return row->didChange(); }))
        return;
    // The sheet is closed by now, so storeChanged() ignores this object's own notice and no
    // refresh follows from it.
    QThreadPool::globalInstance()->start([] { Platform::systemCenter().post(kLocationMenuPrefsChanged); });
    // The next Done then posts only for changes made after this one.
    for (SystemService* row : std::as_const(m_serviceList))
        row->setDidChange(false);
}

// ---- Wi-Fi calling -----------------------------------------------------------------------------

void PrivacyLocationSystemService::addWifiCallingService(const QString& path, bool authorized)
{
    QPointer<PrivacyLocationSystemService> self(this);
    // Everything is decided on the GUI thread, so the row and the pending flag need no lock. Three
    // cases follow: the row exists, it is being made, or neither.
    auto onGuiThread = [self, path, authorized] {
        if (!self)
            return;
        if (SystemService* row = self->m_wifiCallingService) {
            if (row->_enabled() != authorized && !row->processing())
                row->set_enabled(authorized);
            return;
        }
        if (self->m_wifiCallingPending) {
            // The last value wins: if a call with true starts the row and one with false comes
            // during the lookup, the row begins switched off.
            self->m_wifiCallingAuthorized = authorized;  // for the row being made
            return;
        }
        self->makeWifiCallingRow(path, authorized);
    };
    // Called directly, makeWifiCallingRow() has set the pending flag by the time this returns, as
    // a coroutine runs up to its first wait at once.
    if (QThread::currentThread() == thread())
        onGuiThread();
    else
        QMetaObject::invokeMethod(this, onGuiThread, Qt::QueuedConnection);
}

// The path is taken by value because the coroutine can outlive the call that started it, and a
// reference might then dangle.
QCoro::Task<> PrivacyLocationSystemService::makeWifiCallingRow(QString path, bool authorized)
{
    QPointer<PrivacyLocationSystemService> self(this);
    // Lives in the coroutine's frame, so every way out ends this loading entry.
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("Wi-Fi calling row"));
    m_wifiCallingPending = true;
    QFuture<std::optional<SystemService::Resolved>> lookingUp = QtConcurrent::run([path] {
        std::optional<SystemService::Resolved> none;
        if (!Platform::telephony().supportsPellumCalling())
            return none;
        return SystemService::resolve(QStringLiteral("Wi-Fi calling"), {path}, QString());
    });
    const std::optional<SystemService::Resolved> resolved = co_await lookingUp;
    if (!self)
        co_return;
    m_wifiCallingPending = false;
    // Taken out even when no row comes of it, so that an old value cannot reach a later attempt.
    authorized = std::exchange(m_wifiCallingAuthorized, std::nullopt).value_or(authorized);
    if (!resolved)
        co_return;  // asked again the next time the app list meets the client
    SystemService* row = SystemService::make(*resolved, this);
    row->set_enabled(authorized);
    row->setDisabled(m_disabled);
    adopt(row);
    m_wifiCallingService = row;
    // Before the fixed rows are in, the row is only stored and loadRows() lists it. Adding it here
    // starts no refresh.
    if (m_didLoad)
        setServiceList(m_serviceList + QList<SystemService*>{row});
}

// ---- significant locations ---------------------------------------------------------------------

QCoro::Task<QWidget*> PrivacyLocationSystemService::showSignificantLocations()
{
    // What the worker finds out, carried back as plain values. The widgets themselves are built on
    // the GUI thread after the wait.
    struct Found {
        bool hasLibrary = false;
        QString bundlePath;
        bool bundleExists = false;
        std::optional<QByteArray> form;
    };
    QPointer<PrivacyLocationSystemService> self(this);
    QFuture<Found> finding = QtConcurrent::run([] {
        Found f;
        const LocationFixedPaths paths = LocationFixedPaths::current();
        if (!paths.systemLibraryDirectory())
            return f;
        f.hasLibrary = true;
        f.bundlePath = paths.significantLocationsSettingsBundle();
        f.bundleExists = Platform::workspace().bundle(f.bundlePath).has_value();
        // Only a regular file: a named pipe there would hold this thread for ever.
        const QString interface =
            LocationFixedPaths::interfaceFilePath(f.bundlePath, LocationFixedPaths::kSignificantLocationsInterfaceFile);
        QByteArray form;
        QString reason;
        if (f.bundleExists
            && Platform::SafeFile::read(interface, Platform::SafeFile::kMaxStateFileBytes, &form, &reason)
                   == Platform::SafeFile::Found::File)
            f.form = form;
        else if (!reason.isEmpty())
            qCWarning(lcSharedLog).noquote() << QStringLiteral("cannot read %1: %2").arg(interface, reason);
        return f;
    });
    const Found found = co_await finding;
    if (!self || !found.hasLibrary)
        co_return nullptr;
    if (!found.bundleExists) {
        qCCritical(lcSharedLog).noquote() << "No significant-locations settings at" << found.bundlePath;
        setMeridexLoadError(true);
        co_return nullptr;
    }
    // A form that still exists is used again. It is forgotten when its sheet finishes, so the next
    // opening loads a fresh one.
    if (!m_meridexViewController && found.form) {
        QBuffer buffer;
        buffer.setData(*found.form);
        buffer.open(QIODevice::ReadOnly);
        QUiLoader loader;
        // The loader resolves icons and other resources named by relative paths in the form
        // against this folder.
        loader.setWorkingDirectory(QDir(Platform::Bundle::materialsPath(found.bundlePath)));
        m_meridexViewController = loader.load(&buffer);
        if (!m_meridexViewController)
            qCCritical(lcSharedLog).noquote() << "The significant-locations interface did not load:" << loader.errorString();
    }
    if (!m_meridexViewController) {
        // A form that was read but failed to load has been logged above, so only the missing file
        // is reported here.
        if (!found.form)
            qCCritical(lcSharedLog).noquote() << "The significant-locations settings have no interface file"
                                              << LocationFixedPaths::kSignificantLocationsInterfaceFile;
        setMeridexLoadError(true);
        co_return nullptr;
    }

    // The form's top-level widget is the sheet when it is a dialog; anything else is put in one.
    QWidget* content = m_meridexViewController;
    auto* sheet = qobject_cast<QDialog*>(content);
    if (!sheet) {
        sheet = new QDialog;
        sheet->setWindowTitle(content->windowTitle());
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the form a child of the dialog, so deleting the dialog deletes the form
        // and clears m_meridexViewController.
        layout->addWidget(content);
    }
    // The dialog has no parent, so the caller has to delete it.
    co_return sheet;
}

// Takes a QPointer because the window may close while the sheet is being built. A sheet already on
// screen is raised instead of building a second one.
QCoro::Task<> PrivacyLocationSystemService::presentSignificantLocations(QPointer<QWindow> window)
{
    if (m_meridexViewController && m_meridexViewController->isVisible()) {
        m_meridexViewController->window()->raise();
        co_return;
    }
    QPointer<PrivacyLocationSystemService> self(this);
    QCoro::Task<QWidget*> building = showSignificantLocations();
    QWidget* built = co_await building;
    auto* sheet = qobject_cast<QDialog*>(built);
    // Null after a failed build; showSignificantLocations() has then already logged and flagged
    // what it reports.
    if (!sheet)
        co_return;
    if (!self || !window) {
        delete sheet;  // with the controller it holds
        co_return;
    }
    // In the look of the pane's Widgets windows, over the window, and of the size it then has: the
    // user does not resize it. Its window is made at that size.
    sheet->adjustSize();
    Platform::SheetLook::dress(sheet, window);
    sheet->setFixedSize(sheet->size());
    sheet->setWindowModality(Qt::WindowModal);
    // Asking for the id creates the native window. Until then windowHandle() may be null, and the
    // transient parent has to be set before the sheet is shown.
    sheet->winId();
    if (sheet->windowHandle())
        sheet->windowHandle()->setTransientParent(window);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Forgotten at once, while the deletion waits for the event loop. A details click in
        // between then loads a new form and does not reuse one about to be deleted.
        m_meridexViewController.clear();
        sheet->deleteLater();
    });
    // Returns without waiting for the user; the handler above does the cleanup.
    sheet->open();
}
