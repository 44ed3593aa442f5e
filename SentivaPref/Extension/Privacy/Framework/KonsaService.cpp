/*
 * Keeps the app rows of one consent service in step with a shared record map and sends the user's
 * changes to the consent database. A change of the map restarts a timer; when it fires, or a query
 * ends, the map is stored as delivered and compared with the one before. Differing records either
 * mark the rows as due or start a rebuild, depending on whether a page has asked for rows. A
 * rebuild lists the apps, on a worker thread when that may be slow, reuses unchanged rows and
 * publishes them with the records they came from. Switches, the open panel, drops and removal
 * queue database writes instead of editing the list, which follows once the map changes.
 */
#include "KonsaService.h"

#include "Support/AlertManager.h"
#include "AppListModel.h"
#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/FSUtil.h"
#include "Support/GuiThread.h"
#include "KonsaWrites.h"
#include "Support/Logging.h"
#include "OpenPanelPresenter.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

// An empty augmentAppItem is replaced by a function that returns its row unchanged, so makeAppItem
// can call m_augmentAppItem without testing it first.
KonsaService::KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon,
                           bool promptToQuitRunningApps, bool hiddenWhenEmpty, std::optional<QStringList> elementKey,
                           AugmentAppItem augmentAppItem, bool requiresAdmin, bool supportsAddDeleteAction,
                           bool usesSectionLayout, QObject* parent)
    : KonsaServiceBase(nameLocKey, icon, promptToQuitRunningApps, hiddenWhenEmpty, std::move(elementKey), parent)
    , m_konsaID(konsaID)
    , m_augmentAppItem(augmentAppItem ? std::move(augmentAppItem) : [](ApplicationItem* item) { return item; })
    , m_requiresAdmin(requiresAdmin)
    , m_supportsAddDeleteAction(supportsAddDeleteAction)
    , m_usesSectionLayout(usesSectionLayout)
{
    // The provider changes its map many times during one reload: only a map that stayed
    // unchanged for the debounce interval, with no query filing into it, is delivered. The map
    // as it is now is delivered too.
    m_recordsDebounce.setSingleShot(true);
    m_recordsDebounce.setInterval(kRecordsDebounce);
    connect(&m_recordsDebounce, &QTimer::timeout, this, &KonsaService::deliverRecords);
    // The subscription is made from the event loop: the shared provider may be making this
    // very service while it is being made itself.
    recordsChanged();
    // With `this` as context, the queued call is dropped if the service is destroyed first. A
    // change made before the connections exist is still picked up: the timer started above leads
    // to deliverRecords, which reads the provider's map as it is by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            PrivacyServicesProvider& provider = PrivacyServicesProvider::shared();
            m_cancellable = connect(&provider, &PrivacyServicesProvider::konsaIDToAppRecordsChanged, this,
                                    &KonsaService::recordsChanged);
            m_readingWatch = connect(&provider, &PrivacyServicesProvider::readingRecordsChanged, this,
                                     &KonsaService::readingChanged);
        },
        Qt::QueuedConnection);
}

// Passes an empty augmentation function, which the main constructor turns into one that keeps the
// row as it is.
KonsaService::KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon,
                           bool promptToQuitRunningApps, bool hiddenWhenEmpty, std::optional<QStringList> elementKey,
                           bool requiresAdmin, bool supportsAddDeleteAction, bool usesSectionLayout, QObject* parent)
    : KonsaService(konsaID, nameLocKey, icon, promptToQuitRunningApps, hiddenWhenEmpty, std::move(elementKey), {},
                   requiresAdmin, supportsAddDeleteAction, usesSectionLayout, parent)
{
}

// QObject would end these connections in its own destructor, after this class's members are gone;
// ending them here keeps a provider signal from reaching a half-destroyed service. If the queued
// subscription did not run, both handles are empty and disconnecting them does nothing.
KonsaService::~KonsaService()
{
    disconnect(m_cancellable);
    disconnect(m_readingWatch);
    m_cancellable = {};
}

// ---- the record subscription ---------------------------------------------------------------

void KonsaService::recordsChanged()
{
    // Starting a running timer again moves its deadline: with the 250 ms interval, changes at 0,
    // 100 and 300 ms give one delivery at about 550 ms.
    m_recordsDebounce.start();
    // One token covers a whole burst of changes. It is taken at the first of them and given back
    // by deliverRecords.
    if (!m_recordsLoading.isActive())
        m_recordsLoading = PendingLoads::shared().begin(QStringLiteral("records of ") + name());
}

void KonsaService::readingChanged()
{
    // While a query is reading, this merely restarts the wait. The timer may still fire before the
    // query ends, but deliverRecords then turns it away.
    if (PrivacyServicesProvider::shared().readingRecords()) {
        recordsChanged();
        return;
    }
    // The query has filed every record it read: the map holds still until the next change, so
    // there is nothing to wait for.
    m_recordsDebounce.stop();
    deliverRecords();
}

void KonsaService::deliverRecords()
{
    // Part of a query's records are no list to show: its end delivers them all.
    const PrivacyServicesProvider& provider = PrivacyServicesProvider::shared();
    // Returning here keeps the loading token and leaves the timer stopped; the delivery then comes
    // from readingChanged when the query ends.
    if (provider.readingRecords())
        return;
    QPointer<KonsaService> self(this);
    const RecordMap current = provider.konsaIDToAppRecords();
    // The new map is stored before the sink runs, because setRowsDue, isAppListEmpty and
    // shownRecords read m_deliveredRecords and have to see the current records, not the previous
    // ones.
    const RecordMap previous = std::exchange(m_deliveredRecords, current);
    recordsSink(previous, current);
    if (self)
        m_recordsLoading.reset();  // a rebuild still under way holds its own
}

// Marks the service as loaded after a delivery even if the rebuild it started is still waiting for
// its worker. The pointer is checked because the list change runs virtual functions and emits
// signals, whose receivers could delete this service.
void KonsaService::recordsSink(const RecordMap& previous, const RecordMap& current)
{
    QPointer<KonsaService> self(this);
    loadAppListIfNeeded(previous, current);
    if (self)
        setDidLoad(true);
}

void KonsaService::loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current)
{
    const auto now = current.constFind(m_konsaID);
    // A missing key differs from an empty list: the first leaves the rows alone, the second goes
    // on and publishes an empty list.
    if (now == current.cend())
        return;  // not read yet
    const auto before = previous.constFind(m_konsaID);
    // Records compare by identifier, type, access, managed and the standard-user flag. A change in
    // the merged records alone therefore rebuilds nothing, yet later writes reach them, since
    // shownRecords looks in the delivered map and not in the rows.
    if (before != previous.cend() && *before == *now)
        return;
    // Until a page wants them, records that give rows only note that the rows are due; the main
    // list counts from the records themselves.
    if (!m_rowsWanted && hasAppRecord(*now)) {
        setRowsDue();
        return;
    }
    // Reached when the rows are wanted, or when the records give no row. The latter build is
    // cheap, so it runs even for a page not opened yet and clears whatever was shown or due.
    m_rowsDue = false;
    rebuildAppList(*now);
}

// Applies the same path test as listApps, so true means that at least one app will be listed.
// Augmentation may still drop its row later.
bool KonsaService::hasAppRecord(const QList<KonsaRecord>& records)
{
    return std::any_of(records.cbegin(), records.cend(),
                       [](const KonsaRecord& record) { return record.identifierType == KonsaIdentifierType::path; });
}

void KonsaService::setRowsDue()
{
    // The flag set below switches isAppListEmpty from the made rows to the delivered records, so
    // the answer is taken on both sides of the switch to see whether it changed.
    const bool wasEmpty = isAppListEmpty();
    m_rowsDue = true;
    setAppListIsReady(true);
    if (wasEmpty != isAppListEmpty())
        emit appListEmptinessChanged();
}

bool KonsaService::isAppListEmpty() const
{
    // Rows not made yet are one per app of the records.
    return m_rowsDue ? !hasAppRecord(m_deliveredRecords.value(m_konsaID)) : madeRows().isEmpty();
}

// Called when the rows are read through a const accessor, hence the const_cast. The reader needs
// the rows now, so any that are due are built before this returns.
void KonsaService::rowsWanted() const
{
    if (!m_rowsWanted)
        const_cast<KonsaService*>(this)->wantRows(true);
}

void KonsaService::wantRows(bool now)
{
    if (m_rowsWanted)
        return;
    // Set before anything is built: code that reads the rows during the build comes back through
    // rowsWanted and would otherwise enter wantRows again.
    m_rowsWanted = true;
    // With nothing due there is nothing to make yet; from now on loadAppListIfNeeded builds as
    // soon as differing records are delivered.
    if (!std::exchange(m_rowsDue, false))
        return;
    if (!now)
        setAppListIsReady(false);  // the page shows them loading until they are made
    makeRows(now);
}

void KonsaService::makeRows(bool now)
{
    rebuildAppList(m_deliveredRecords.value(m_konsaID), now);
}

// The first path record of an app gives its row; later ones for the same path are skipped. Records
// [path A, bundleID X, path B, path A] give A with index 0 and B with index 2. It works on its
// arguments alone and touches no member, which is what lets it run on a worker.
KonsaService::Listing KonsaService::listApps(const QList<KonsaRecord>& records, const QHash<QString, QString>& known,
                                             const RowFactsReader& readFacts)
{
    Listing listing;
    listing.firstRecord.reserve(records.size());
    listing.order.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const KonsaRecord& record = records.at(i);
        if (record.identifierType != KonsaIdentifierType::path || listing.firstRecord.contains(record.identifier))
            continue;  // one row per app
        listing.firstRecord.insert(record.identifier, i);
        const auto name = known.constFind(record.identifier);
        listing.order.append(
            ListedApp{record.identifier, name != known.cend() ? *name : FSUtil::displayName(record.identifier), i});
    }
    if (readFacts) {
        QStringList paths;
        paths.reserve(listing.order.size());
        for (const ListedApp& app : std::as_const(listing.order))
            paths.append(app.path);
        listing.facts = readFacts(paths);
    }
    // Sorting moves the entries but not the records, so the index in each entry and in firstRecord
    // still points at the right record.
    sortByLocalizedName(listing.order, [](const ListedApp& app) { return app.name; });
    return listing;
}

QCoro::Task<> KonsaService::rebuildAppList(QList<KonsaRecord> records, bool now)
{
    // The number tells a resumed build whether it is still the latest. If build 5 is waiting when
    // build 6 starts, 5 resumes, finds 6 and ends without touching the rows. The records are taken
    // by value because a reference could dangle once the coroutine is suspended.
    const quint64 generation = ++m_buildGeneration;
    QPointer<KonsaService> self(this);
    // Rows made at once leave nothing pending.
    const PendingLoads::Token loading =
        now ? PendingLoads::Token() : PendingLoads::shared().begin(QStringLiteral("app list of ") + name());

    // Shown apps keep their names. Which apps are listed, the names of those not shown yet, what
    // the rows' augmentation needs to know of them, and their order are worked out off the GUI
    // thread unless every app is shown already.
    QHash<QString, ApplicationItem*> shown;
    shown.reserve(madeRows().size());
    QHash<QString, QString> known;
    known.reserve(madeRows().size());
    for (ApplicationItem* row : madeRows()) {
        shown.insert(row->path(), row);
        known.insert(row->path(), row->name());
    }
    // The virtual call is made here, on the GUI thread; the function it returns may run on a
    // worker, so it must not depend on GUI objects.
    const RowFactsReader readFacts = rowFactsReader();
    const bool allShown = std::all_of(records.cbegin(), records.cend(), [&known](const KonsaRecord& record) {
        return record.identifierType != KonsaIdentifierType::path || known.contains(record.identifier);
    });
    Listing listing;
    // With `now` set, the names and facts are read right here, however long that takes, and the
    // coroutine finishes without suspending. Otherwise the worker is skipped when no name has to
    // be looked up and no facts are wanted, which includes an empty record list.
    if ((allShown && !readFacts) || now) {
        listing = listApps(records, known, readFacts);
    } else {
        // Awaited as a named future: a temporary with a destructor inside an awaited expression is
        // destroyed twice by this compiler.
        QFuture<Listing> listed = QtConcurrent::run(&KonsaService::listApps, records, known, readFacts);
        listing = co_await listed;
        if (!self || generation != m_buildGeneration)
            co_return;  // gone, or a newer list is being built
        shown.clear();  // the shown rows may have changed meanwhile
        for (ApplicationItem* row : madeRows())
            shown.insert(row->path(), row);
    }
    // Set ahead of the loop because augmentation reads it through rowFact, and after the
    // generation check so that an outdated build cannot overwrite the facts of a newer one.
    m_buildFacts = std::move(listing.facts);

    // A row whose record and facts did not change is kept.
    QList<ApplicationItem*> rows;
    rows.reserve(listing.order.size());
    bool named = true;  // every row has the name the order was worked out with
    for (const ListedApp& app : std::as_const(listing.order)) {
        const KonsaRecord& record = records.at(app.record);
        ApplicationItem* row = shown.isEmpty() ? nullptr : shown.value(app.path);
        const auto built = row ? m_rowRecordAt.constFind(app.path) : m_rowRecordAt.cend();
        // The old index leads into the old record list, which publishAppList replaces later.
        // Access going from none to full makes a new row; a record that merely gained merged
        // records keeps its row, as equality does not look at those.
        if (!row || built == m_rowRecordAt.cend() || !(m_rowRecordList.at(*built) == record) ||
            m_rowFacts.value(app.path) != m_buildFacts.value(app.path))
            row = makeAppItem(record, app.name);
        if (!row)
            continue;
        named = named && row->name() == app.name;
        rows.append(row);
    }
    // Augmentation may return a row with another name than the one sorted by, or a kept row may
    // carry one. Then the order is worked out again from the rows' own names.
    if (!named)
        sortByLocalizedName(rows);
    // Done after the loop, which compares old facts with new ones. It also empties m_buildFacts,
    // so rowFact gives an invalid value outside a build.
    m_rowFacts = std::exchange(m_buildFacts, {});
    publishAppList(rows, std::move(records), std::move(listing.firstRecord));
}

ApplicationItem* KonsaService::makeAppItem(const KonsaRecord& record, const QString& displayName)
{
    ApplicationItem::RowValues values;
    // The switch has two states while access has four: limited, addOnly and full show as on, and
    // none shows as off.
    values.enabled = record.access != KonsaAccess::none;
    values.allowStandardUserToSetSystemService = record.allowStandardUserToSetSystemService;
    auto* made = new ApplicationItem(record.identifier, displayName, false, false, values, this);
    made->setIsManaged(record.managed);
    if (m_supportsAddDeleteAction) {
        QPointer<KonsaService> self(this);
        made->setOnRemove([self, path = record.identifier] {
            if (self)
                self->forget(path);
        });
    }
    // The function may return the same row, another one or null. In the last two cases the row
    // made here is discarded, with deleteLater so that code still using it can finish.
    ApplicationItem* row = m_augmentAppItem(made);
    if (row != made)
        made->deleteLater();
    if (!row)
        return nullptr;
    // A replacement row without a parent is adopted, so it is destroyed with the service at the
    // latest.
    if (!row->parent())
        row->setParent(this);
    // Installed last so that it sits on the row that will be shown and uses that row's path.
    installSwitchAction(row);
    return row;
}

void KonsaService::publishAppList(const QList<ApplicationItem*>& rows, QList<KonsaRecord> records,
                                  QHash<QString, qsizetype> recordAt)
{
    const QList<ApplicationItem*> old = madeRows();
    setAppList(rows);
    setAppListIsReady(true);
    // These two are replaced together, since the positions in m_rowRecordAt are valid for this
    // very list.
    m_rowRecordList = std::move(records);
    m_rowRecordAt = std::move(recordAt);
    retireRowsLeaving(old);  // once the views have let go of them
    emit canRemoveSelectionChanged();
}

// ---- switch changes ------------------------------------------------------------------------

void KonsaService::installSwitchAction(ApplicationItem* row)
{
    QPointer<KonsaService> self(this);
    QPointer<ApplicationItem> item(row);
    const QString path = row->path();
    row->setOnAction([self, item, path](bool enabled, PrivacyItem::Completion completion) {
        // The switch goes back to the stored value when nothing was written, and the row takes
        // the next change only once this one is over.
        auto finish = [item, enabled, completion](bool succeeded) {
            // Reverts the switch if it still shows the refused value: a failed change to on sets
            // it back to off. If it has moved on since, or a rebuild has deleted the row, it is
            // left alone.
            if (!succeeded && item && item->_enabled() == enabled)
                item->set_enabled(!enabled);
            completion();
        };
        if (!self) {
            finish(false);
            return;
        }
        const QString konsaID = self->konsaID();
        // A record that lets standard users change the setting skips the authorization. If the row
        // is already gone its flag cannot be read, and the authorization is asked for.
        if (self->requiresAdmin() && !(item && item->allowStandardUserToSetSystemService())) {
            AuthenticationWindowDispatch::shared().performWithAuthentication(
                [self, konsaID, enabled, path, finish](std::shared_ptr<Platform::Authorization> authorization,
                                                       std::optional<Platform::Error> error, QWindow*) {
                    const bool authorized = authorization && !error;
                    // The answer may arrive on another thread, while finish changes the row and
                    // toggle reads the delivered records, so both wait for the GUI thread. The
                    // service is checked there again, as it may have gone while the user was
                    // deciding.
                    Sentiva::runOnGuiThread([self, konsaID, enabled, path, finish, authorized] {
                        if (!authorized || !self) {
                            finish(false);
                            return;
                        }
                        self->toggle(konsaID, enabled, path, finish);
                    });
                });
            return;
        }
        self->toggle(konsaID, enabled, path, finish);
    });
}

// Switches, the open panel and drops come through here, which makes it the place for a subclass to
// step in. An override has to call `done` when it is given one: the row takes no further change
// until then.
void KonsaService::toggle(const QString& konsaID, bool enabled, const QString& path, ToggleDone done)
{
    applyToggle(konsaID, enabled, path, std::move(done));
}

KonsaWrites::ShownRecords KonsaService::shownRecords(const QString& konsaID, const QString& path) const
{
    // The records as last delivered are the ones the page shows.
    const auto records = m_deliveredRecords.constFind(konsaID);
    if (records == m_deliveredRecords.cend())
        return {};
    // Stops at the first match, as listApps does, so a write concerns the same record the row was
    // built from, along with those merged into it.
    for (const KonsaRecord& record : *records) {
        if (record.identifierType == KonsaIdentifierType::path && record.identifier == path)
            return record.authorizations();
    }
    return {};
}

QCoro::Task<> KonsaService::applyToggle(QString konsaID, bool enabled, QString path, ToggleDone done)
{
    const std::optional<QString> locNameKey =
        promptToQuitRunningApps() ? std::optional<QString>(nameLocKey()) : std::nullopt;
    // The shown records are collected while the closure is being made, on the GUI thread.
    // Collecting them inside the queued work would read m_deliveredRecords from another thread.
    QFuture<KonsaWrites::Outcome> writing =
        KonsaWrites::queue().run([konsaID, enabled, path, locNameKey, shown = shownRecords(konsaID, path)] {
            return KonsaWrites::setApplicationEnabled(konsaID, enabled, path, locNameKey, shown);
        });
    // From here on only the coroutine's own values are used, not the service, so the write is
    // followed through even if the service was destroyed meanwhile.
    KonsaWrites::Outcome outcome = co_await writing;
    // Quitting the app is offered only for a change the database took.
    if (outcome.succeeded && outcome.quitPrompt)
        AlertManager::shared().enqueue(std::move(*outcome.quitPrompt));
    if (done)
        done(outcome.succeeded);
}

// ---- removing ------------------------------------------------------------------------------

QCoro::Task<> KonsaService::forget(QString path)
{
    QPointer<KonsaService> self(this);
    QFuture<std::optional<AlertDescription>> forgetting =
        KonsaWrites::queue().run([konsaID = m_konsaID, path, shown = shownRecords(m_konsaID, path)] {
            return KonsaWrites::forgetApplication(konsaID, path, shown)
                       ? std::nullopt
                       : std::optional<AlertDescription>(KonsaWrites::removalFailedAlert(path));
        });
    std::optional<AlertDescription> failure = co_await forgetting;
    if (failure) {
        // The row stays, and the user learns why it did.
        qCCritical(lcSharedLog).noquote() << "KonsaAccessResetForPath failed";
        AlertManager::shared().enqueue(std::move(*failure));
        co_return;
    }
    // The row itself goes when the database's change reaches the record map.
    if (self && self->m_selection.contains(path)) {
        // Edits a copy: setSelection compares its argument with m_selection, so removing the path
        // from the member directly would look like no change, and neither the model nor the
        // listeners would be told.
        QSet<QString> selection = self->m_selection;
        selection.remove(path);
        self->setSelection(selection);
    }
}

// One selected row with a remove action is enough. Selected paths that have no row any more are
// passed over, which is why publishAppList also announces a possible change of this answer.
bool KonsaService::canRemoveSelection() const
{
    for (const QString& id : m_selection) {
        for (const ApplicationItem* row : madeRows()) {
            if (row->path() != id)
                continue;
            if (row->onRemove())
                return true;
            break;
        }
    }
    return false;
}

void KonsaService::remove()
{
    qCInfo(lcSharedLog).noquote() << "Remove pressed.";
    QPointer<KonsaService> self(this);
    withAdminAuthorization([self] {
        if (!self)
            return;
        // Read after the authorization, so what is removed is the selection at that moment and not
        // at the press. Both are copies, because a remove action may change the selection or the
        // list while the loops run.
        const QSet<QString> selection = self->m_selection;
        const QList<ApplicationItem*> rows = self->madeRows();
        for (const QString& id : selection) {
            for (const ApplicationItem* row : rows) {
                if (row->path() != id)
                    continue;
                if (row->onRemove())
                    row->onRemove()();
                break;
            }
        }
    });
}

// Without the admin requirement the step runs before this returns; otherwise it runs later on the
// GUI thread, or not at all. Callers must not rely on its effects afterwards, and a step has to
// check that the service still exists.
void KonsaService::withAdminAuthorization(std::function<void()> step)
{
    if (!m_requiresAdmin) {
        step();
        return;
    }
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [step](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error, QWindow*) {
            if (!authorization || error)
                return;
            Sentiva::runOnGuiThread(step);
        });
}

// ---- adding --------------------------------------------------------------------------------

void KonsaService::add()
{
    qCInfo(lcSharedLog).noquote() << "Add pressed.";
    QPointer<KonsaService> self(this);
    withAdminAuthorization([self] {
        // Opens the panel in a later turn of the event loop, once the button's or the
        // authorization's handler has returned.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->presentOpenPanel();
        });
    });
}

void KonsaService::presentOpenPanel()
{
    OpenPanelPresenter::Request request;
    request.allowsMultipleSelection = true;
    QPointer<KonsaService> self(this);
    OpenPanelPresenter::shared().present(request, [self](const OpenPanelPresenter::Result& result) {
        if (!self || result.response != OpenPanelPresenter::okResponse || result.paths.isEmpty())
            return;
        // No `done` is passed, as there is no switch to set back. A newly added app gets its row
        // when the write shows up in the record map.
        for (const QString& path : result.paths)
            self->toggle(self->konsaID(), true, path);
    });
}

OpenPanelPresenter* KonsaService::openPanel() const
{
    return &OpenPanelPresenter::shared();
}

void KonsaService::performDrop(QList<DropItemProvider> providers)
{
    QPointer<KonsaService> self(this);
    withAdminAuthorization([self, providers] {
        if (self)
            self->onDrop(providers);
    });
}

// Turns plain URLs into item providers, so they go through the same authorization and checks as
// any other drop.
void KonsaService::dropUrls(const QList<QUrl>& urls)
{
    QList<DropItemProvider> providers;
    providers.reserve(urls.size());
    for (const QUrl& url : urls)
        providers.append(DropItemProvider::forUrl(url));
    performDrop(std::move(providers));
}

// Takes the items one after another; an unsuitable one is skipped without ending the loop. With an
// app, a web link and a second app dropped, both apps are enabled. The list is held by value so
// that `provider` stays valid across the awaits, and the service is checked after each of them.
QCoro::Task<> KonsaService::onDrop(QList<DropItemProvider> providers)
{
    qCInfo(lcSharedLog).noquote() << "";
    QPointer<KonsaService> self(this);
    for (const DropItemProvider& provider : std::as_const(providers)) {
        // Only the first type counts.
        if (provider.registeredTypeIdentifiers.isEmpty() || !provider.loadItem)
            continue;
        const QString type = provider.registeredTypeIdentifiers.first();
        if (type != DropItemProvider::kURLType && type != DropItemProvider::kFileURLType)
            continue;
        QFuture<std::optional<QVariant>> loading = provider.loadItem(type);
        const std::optional<QVariant> item = co_await loading;
        if (!self)
            co_return;
        // The item is expected as the URL's encoded bytes; a failed load or a value of another
        // type is skipped.
        if (!item || item->typeId() != QMetaType::QByteArray)
            continue;
        const QUrl url = QUrl::fromEncoded(item->toByteArray(), QUrl::StrictMode);
        // A consent is granted to a file on this computer only.
        if (!url.isValid() || url.isRelative() || !url.isLocalFile())
            continue;
        // Paths are matched as exact strings against records and rows, so the form has to be
        // uniform: a folder dropped as "/Apps/Foo.app/" becomes "/Apps/Foo.app".
        const QString path = QDir::cleanPath(url.toLocalFile());
        QFuture<bool> checking = QtConcurrent::run([workspace = Platform::services().workspace, path] {
            if (workspace->isApplication(path).value_or(false))
                return true;
            // Also reached when the application test gave no answer, so a plain executable is
            // still accepted then.
            return workspace->isExecutableFile(path);
        });
        const bool accepted = co_await checking;
        if (!self)
            co_return;
        if (accepted)
            toggle(m_konsaID, true, path);
    }
}

// ---- selection and drag outline ------------------------------------------------------------

QStringList KonsaService::selectionList() const
{
    // A QSet has no defined order; sorting gives QML the same list for the same selection.
    QStringList list(m_selection.cbegin(), m_selection.cend());
    list.sort();
    return list;
}

void KonsaService::setSelection(const QSet<QString>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    // The model is updated before the signals go out, so a listener finds the member and the model
    // in agreement.
    appListModel()->setSelection(m_selection);
    emit selectionChanged();
    emit canRemoveSelectionChanged();
}

// Control takes precedence over shift. Shift without a usable anchor, because none was set or its
// app has left the list, acts as a plain click. An unknown row or a managed one changes nothing.
void KonsaService::selectRow(int row, int modifiers)
{
    const AppListModel* model = appListModel();
    const ApplicationItem* item = model->rowAt(row);
    if (!item || item->isManaged())
        return;
    const QString& path = item->path();
    QSet<QString> selection = m_selection;
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(path))
            selection.insert(path);
        m_selectionAnchor = path;
    } else if ((modifiers & Qt::ShiftModifier) && model->indexOf(m_selectionAnchor) >= 0) {
        // The range replaces the selection and the anchor stays. With rows A, B, C, D, anchor B
        // and C managed, shift on D selects B and D; shift on A after that selects A and B.
        const int anchor = model->indexOf(m_selectionAnchor);
        selection.clear();
        for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) {
            const ApplicationItem* inRange = model->rowAt(i);
            if (!inRange->isManaged())
                selection.insert(inRange->path());
        }
    } else {
        selection = {path};
        m_selectionAnchor = path;
    }
    setSelection(selection);
}

void KonsaService::setShowDragOutline(bool show)
{
    if (m_showDragOutline == show)
        return;
    m_showDragOutline = show;
    emit showDragOutlineChanged();
    if (!show)
        return;
    // The settings application comes to the front so that the drop lands in it.
    QThreadPool::globalInstance()->start([workspace = Platform::services().workspace] {
        // Runs on a pool thread and uses the captured workspace alone, so it does not matter if
        // the service is destroyed meanwhile. Without a running instance nothing happens.
        const QList<Platform::RunningApplication> running = workspace->runningApplications(kSettingsApplicationBundleID);
        if (!running.isEmpty())
            workspace->activateApplication(running.first());
    });
}

// ---- page ----------------------------------------------------------------------------------

void KonsaService::loadAppListIfNotLoaded()
{
    // Rows already due are built from the delivered records. loadAppList is called in addition as
    // long as no delivery has marked the service as loaded.
    wantRows(false);
    if (!didLoad())
        loadAppList();
}

// Asking for the view counts as opening the page, so it also starts the making of the rows, which
// may still be under way when the view is returned.
ServiceContentView KonsaService::contentView()
{
    loadAppListIfNotLoaded();
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/Framework/KonsaServiceView.qml")), this};
}
