// Approving, saving, the restore point around the approval sheet, and restarting.

#include "SystemExtensionsManager.h"

#include "Support/LogFormat.h"

#include "Authentication/Authentication.h"

#include "Platform/Platform.h"
#include "Platform/SharedLog.h"

#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Carries the user's approval of pending extensions to the platform and asks for the restart or
// shut down that may follow. approve() sets the enabled flag in a record; saveAllowedExtensions()
// then gathers the records of each list into a batch and starts one coroutine per batch that is
// not empty. Both coroutines end in finishUpdate(), which refreshes the lists, lowers the running
// state through setSaving() and lets updateEnded() decide about the restart. The restore point
// stands apart from this: a map of switch states, taken when the approval sheet appears and
// written back when it is cancelled.
const QString kKernelPrefix = QStringLiteral("kernel|");
const QString kSystemPrefix = QStringLiteral("system|");
const QString kMockPrefix = QStringLiteral("mock|");

bool anyNeedsRestart(const QList<ExtensionWrapper*>& wrappers)
{
    return std::any_of(wrappers.cbegin(), wrappers.cend(), [](const ExtensionWrapper* w) { return w->restartRequired(); });
}

} // namespace

// Approves one record only: the first kernel one, else the first system one. needsApprovalText()
// in the section model picks in the same order, so the record approved is the one the user read
// about; change both together. With both lists empty nothing happens and `then` is not called.
void SystemExtensionsManager::approvePendingExtension(QWindow* window, std::function<void(bool)> then)
{
    if (!m_pendingKernelExtensions.isEmpty())
        approve(m_pendingKernelExtensions.first(), window, std::move(then));
    else if (!m_pendingSystemExtensions.isEmpty())
        approve(m_pendingSystemExtensions.first(), window, std::move(then));
}

void SystemExtensionsManager::approvePendingExtension(QWindow* window, const QJSValue& then)
{
    // A value that is not callable is skipped here, after the approval is made, so a script may
    // leave the callback out.
    approvePendingExtension(window, [then](bool approved) {
        if (then.isCallable())
            then.call({QJSValue(approved)});
    });
}

// Without the administrator check `then` runs before this method returns; otherwise it runs when
// the prompt is answered. The flag is set before then(true), because the callback may start the
// save that reads it. A failed prompt leaves the record as it was.
void SystemExtensionsManager::approve(ExtensionWrapper* wrapper, QWindow* window, std::function<void(bool)> then)
{
    // The flag goes into the record, not through the switch. A refresh may replace the lists
    // while the user answers: the record that then stands for the same extension is allowed too,
    // so that the save that follows sends the approval.
    const QPointer<SystemExtensionsManager> self = this;
    // The record, the id and the choice of list are taken now, because the wrapper may no longer
    // be in the lists, or exist, when the answer comes. The callback must not use the `wrapper`
    // pointer itself.
    auto allow = [self, record = wrapper->extension(), id = wrapper->id(),
                  inKernelList = m_pendingKernelExtensions.contains(wrapper)] {
        ExtensionWrapper::setEnabled(record, true);
        if (!self)
            return;
        const auto& list = inKernelList ? self->m_pendingKernelExtensions : self->m_pendingSystemExtensions;
        const auto current = std::find_if(list.cbegin(), list.cend(), [&id](const ExtensionWrapper* w) { return w->id() == id; });
        if (current != list.cend())
            (*current)->setExtensionIsEnabled(true);
    };
    if (!m_requiresAdminAuth) {
        allow();
        then(true);
        return;
    }
    Authentication::perform(window, [allow, then = std::move(then)](std::shared_ptr<Platform::Authorization>,
                                                                    std::optional<Platform::Error> error) {
        if (error) {
            qCCritical(lcSharedLog).noquote() << "Authentication error: " + error->description();
            then(false);
            return;
        }
        qCInfo(lcSharedLog).noquote() << "Authentication success";
        allow();
        then(true);
    });
}

// True means that the save was accepted, not that it succeeded: the updates go on afterwards and
// report through finishUpdate(). With both lists empty it is also true, and no update starts. A
// refused call returns before any flag changes, so the running save keeps its restart need and the
// user's answer.
bool SystemExtensionsManager::saveAllowedExtensions(QWindow* window)
{
    qCInfo(lcSharedLog).noquote() << "";
    if (!canSave()) {
        qCWarning(lcSharedLog).noquote() << "An update of the extensions is running; this save is not made.";
        return false;
    }
    setUserAgreedToReboot(false);
    setShouldShowProgressSheet(false);
    logCurrentState();

    // Switch states play no part: a record switched off that needs a restart still counts. The
    // restart is offered once every update of the save ended well.
    m_saveNeedsRestart = anyNeedsRestart(m_pendingKernelExtensions) || anyNeedsRestart(m_pendingSystemExtensions);
    // finishUpdate() only ever sets this flag, so it has to be cleared here, before either update
    // starts.
    m_saveFailed = false;
    setShouldPromptForRebootAfterSave(false);

    // Each update sends the records as they stand now; a refresh may replace the lists meanwhile.
    if (!m_pendingKernelExtensions.isEmpty()) {
        QList<Platform::KernelExtensionPolicyItem> records;
        for (const ExtensionWrapper* wrapper : std::as_const(m_pendingKernelExtensions)) {
            if (const auto kernel = wrapper->kernelExtension())
                records.append(*kernel);
        }
        // The state is raised before the coroutine is called. A coroutine runs at once up to its
        // first real wait, so raising the state afterwards could overwrite the end of an update
        // that had already finished.
        setSaving(true, m_systemUpdatesRunning);
        qCInfo(lcSharedLog).noquote() << "Updating kernel extensions";
        updateKernelExtensions(std::move(records), window);
    }
    if (!m_pendingSystemExtensions.isEmpty()) {
        QList<Platform::ExtensionApprovalRecord> records;
        for (const ExtensionWrapper* wrapper : std::as_const(m_pendingSystemExtensions)) {
            // The system list can hold records of either kind, so each wrapper is asked for both.
            // One that yields neither is left out of the batch.
            if (const auto kernel = wrapper->kernelExtension())
                records.append(*kernel);
            else if (const auto system = wrapper->systemExtension())
                records.append(*system);
        }
        qCInfo(lcSharedLog).noquote() << "Updating system extensions";
        setSaving(m_isSavingKernelExtensions, m_systemUpdatesRunning + 1);
        updateSystemExtensions(std::move(records), window);
    }
    return true;
}

// Made on first use and then kept. The prompt is evaluated on this context and the update sends
// its externalized form, so both steps have to use the same object.
std::shared_ptr<Platform::LocalAuthenticationContext> SystemExtensionsManager::authContext()
{
    if (!m_authContext)
        m_authContext = Platform::localAuthentication().createContext();
    return m_authContext;
}

QCoro::Task<> SystemExtensionsManager::updateKernelExtensions(QList<Platform::KernelExtensionPolicyItem> records,
                                                              QPointer<QWindow> window)
{
    // The records reach the platform even when the manager goes away meanwhile.
    const QPointer<SystemExtensionsManager> self = this;
    // Whatever the later steps need is copied out before the first co_await. After it the manager
    // may be gone, so members are reached only through `self`.
    const std::shared_ptr<Platform::KernelExtensionPolicy> policy = m_kernelExtensionPolicy;
    const std::shared_ptr<Platform::LocalAuthenticationContext> context = authContext();
    std::optional<Platform::Error> error;
    bool withdrawn = false;

    QFuture<bool> asking = QtConcurrent::run([policy] { return policy->updatesRequireAuthentication(); });
    const bool needsAuthentication = co_await asking;
    if (needsAuthentication) {
        qCInfo(lcSharedLog).noquote() << "kernelExtensionPolicy requires authentication on updates";
        // The count is compared before and after the prompt. If it was 2 when the prompt opened
        // and is 3 when an error comes back, the prompt was withdrawn meanwhile and did not simply
        // fail. Without an error the count plays no part.
        const quint64 withdrawals = self ? self->m_promptWithdrawals : 0;
        QFuture<std::optional<Platform::Error>> evaluating = Platform::evaluatePolicy(
            context, Platform::LocalAuthenticationContext::Policy::administratorAuthentication, QString(), window);
        error = co_await evaluating;
        if (error)
            qCCritical(lcSharedLog).noquote() << "evaluatePolicy failed: " + error->message;
        withdrawn = error && self && self->m_promptWithdrawals != withdrawals;
    }
    // A failed prompt skips the update, and its error goes on to finishUpdate() as the result of
    // the save.
    if (!error) {
        qCDebug(lcSharedLog).noquote() << "kernelExtensionPolicy.update(_:withExternalContext:)";
        // The capture list is evaluated on the calling thread, so the context is externalized
        // after the prompt was answered and before the worker starts.
        QFuture<std::optional<Platform::Error>> updating =
            QtConcurrent::run([policy, records = std::move(records), external = context->externalizedContext()] {
                return policy->update(records, external);
            });
        error = co_await updating;
        if (error)
            qCCritical(lcSharedLog).noquote() << "update(_:withExternalContext:) failed: " + error->message;
    }
    // Success and failure both have to come through here: finishUpdate() is what lowers the saving
    // state, and canSave() and the progress sheet wait on it.
    if (self)
        self->finishUpdate(Update::kernel, error, window, withdrawn);
}

QCoro::Task<> SystemExtensionsManager::updateSystemExtensions(QList<Platform::ExtensionApprovalRecord> records,
                                                              QPointer<QWindow> window)
{
    const QPointer<SystemExtensionsManager> self = this;
    QFuture<std::optional<Platform::Error>> updating =
        QtConcurrent::run([client = m_systemExtensionClient, records = std::move(records)] { return client->update(records); });
    const std::optional<Platform::Error> error = co_await updating;
    if (self)
        self->finishUpdate(Update::system, error, window);
}

// The order matters: the failure is noted and the saving state lowered before updateEnded() reads
// them. The refresh follows a failed update too, so that the lists show what is stored.
void SystemExtensionsManager::finishUpdate(Update update, const std::optional<Platform::Error>& error,
                                           QPointer<QWindow> window, bool withdrawn)
{
    const bool kernel = update == Update::kernel;
    qCInfo(lcSharedLog).noquote() << (kernel ? "Finishing kernelExtension update" : "Finishing systemExtensions update");
    if (error) {
        qCCritical(lcSharedLog).noquote()
            << (kernel ? "kernelExtensionPolicy found error: " : "systemExtensionsError found error: ") + error->message;
        // Both updates of a save share this flag, so one failure holds back the restart even when
        // the other update ends well.
        m_saveFailed = true;
        m_lastRefreshError = error;
        emit lastRefreshErrorChanged();
        // A withdrawn prompt still counts as a failed save and its error is kept; only the alert
        // is left out.
        if (!withdrawn)
            setIsPresentingRefreshError(true);
    }
    refresh();
    if (kernel)
        setSaving(false, m_systemUpdatesRunning);
    else
        setSaving(m_isSavingKernelExtensions, m_systemUpdatesRunning - 1);
    updateEnded(window);
}

void SystemExtensionsManager::setSaving(bool kernel, int systemUpdates)
{
    const bool wasSaving = isSavingExtensions();
    const bool kernelChanged = m_isSavingKernelExtensions != kernel;
    // Both fields are set before a signal goes out, so a slot that asks isSavingExtensions() never
    // sees a mix of old and new. A changed system count has no signal of its own; it shows only
    // when the combined answer changes.
    m_isSavingKernelExtensions = kernel;
    m_systemUpdatesRunning = systemUpdates;
    if (kernelChanged)
        emit isSavingKernelExtensionsChanged();
    if (wasSaving != isSavingExtensions())
        emit isSavingExtensionsChanged();
}

void SystemExtensionsManager::updateEnded(QPointer<QWindow> window)
{
    // A restart would cut off an update still running: the last one to end decides. Nothing is
    // offered after a failed update: the records it should have saved were not saved.
    if (isSavingExtensions())
        return;
    // Closed before the checks below, so that the sheet also goes away after a failure or when no
    // restart is needed.
    setShouldShowProgressSheet(false);
    if (!m_saveNeedsRestart || m_saveFailed)
        return;
    // The agreement can already be there: restartNow() in the section model sets it while updates
    // are still running, and the restart then follows without a second question.
    if (m_userAgreedToReboot)
        reboot(window);
    else
        setShouldPromptForRebootAfterSave(true);
}

void SystemExtensionsManager::createExtensionsRestorePoint()
{
    // Entries of an earlier point would otherwise stay, and a cancel would write back old states
    // or log ids that are no longer listed.
    m_lastExtensionsRestorePoint.clear();
    const auto take = [this](const QString& prefix, const QList<ExtensionWrapper*>& wrappers) {
        for (const ExtensionWrapper* wrapper : wrappers)
            m_lastExtensionsRestorePoint.insert(prefix + wrapper->id(), wrapper->isOn());
    };
    take(kKernelPrefix, m_pendingKernelExtensions);
    take(kSystemPrefix, m_pendingSystemExtensions);
    take(kMockPrefix, m_pendingMockExtensions);
    qCInfo(lcSharedLog).noquote() << "Saved approvals: " + LogFormat::map(m_lastExtensionsRestorePoint);
}

// Wrappers are found again by list and id, not by pointer, since a refresh may have replaced them
// while the sheet was open. An entry without a match is logged and skipped, and the rest are still
// restored. Extensions listed since the point was taken keep their present state.
void SystemExtensionsManager::restoreAllowedExtensions()
{
    qCInfo(lcSharedLog).noquote() << "Canceling approvals back to: "
                                         + LogFormat::map(m_lastExtensionsRestorePoint);
    for (auto it = m_lastExtensionsRestorePoint.cbegin(); it != m_lastExtensionsRestorePoint.cend(); ++it) {
        const QString& key = it.key();
        const QString value = QChar(0x2013) + (it.value() ? QStringLiteral("true") : QStringLiteral("false"));
        const QList<ExtensionWrapper*>* list = nullptr;
        QString id;
        for (const auto& [prefix, wrappers] : {std::pair{kKernelPrefix, &m_pendingKernelExtensions},
                                               std::pair{kSystemPrefix, &m_pendingSystemExtensions},
                                               std::pair{kMockPrefix, &m_pendingMockExtensions}}) {
            if (key.startsWith(prefix)) {
                list = wrappers;
                // Only the prefix is cut off: "system|abc" matches the second pair, and mid(7)
                // gives "abc". A "|" inside the id survives, so "kernel|a|b" gives "a|b".
                id = key.mid(prefix.size());
                break;
            }
        }
        if (!list) {
            qCCritical(lcSharedLog).noquote() << "Unknown extension type for " + key + value;
            continue;
        }
        const auto match = std::find_if(list->cbegin(), list->cend(), [&id](const ExtensionWrapper* w) { return w->id() == id; });
        if (match == list->cend()) {
            qCCritical(lcSharedLog).noquote() << "Unknown extension for " + key + value;
            continue;
        }
        (*match)->setIsOn(it.value());
    }
    // The point serves once: a second cancel changes nothing until a new one is taken.
    m_lastExtensionsRestorePoint.clear();
}

void SystemExtensionsManager::reboot(QWindow* window)
{
    qCInfo(lcSharedLog).noquote() << "Requesting restart";
    // This restart answers the last save's need for one.
    m_saveNeedsRestart = false;
    runSystemEvent(Platform::RestartService::Action::restart, window);
}

// Only requests a shut down; no security setting is changed here. Unlike reboot(), it leaves
// m_saveNeedsRestart as it is.
void SystemExtensionsManager::downgrade(QWindow* window)
{
    qCInfo(lcSharedLog).noquote() << "Requesting shut down";
    runSystemEvent(Platform::RestartService::Action::shutDown, window);
}

// A failed prompt is logged and ends the request; the caller is not told. After a prompt the event
// is requested only if the manager still exists.
void SystemExtensionsManager::runSystemEvent(Platform::RestartService::Action action, QWindow* window)
{
    if (!m_requiresAdminAuth) {
        _runSystemEvent(action);
        return;
    }
    const QPointer<SystemExtensionsManager> self = this;
    Authentication::perform(window, [self, action](std::shared_ptr<Platform::Authorization>,
                                                   std::optional<Platform::Error> error) {
        if (error) {
            qCCritical(lcSharedLog).noquote() << "Authentication error: " + error->description();
            return;
        }
        if (self)
            self->_runSystemEvent(action);
    });
}

// No member is touched after the co_await, and the worker holds its own copy of the service, so no
// guard pointer is needed. Keep it so, or add one as the update coroutines do.
QCoro::Task<> SystemExtensionsManager::_runSystemEvent(Platform::RestartService::Action action)
{
    QFuture<std::optional<Platform::Error>> requesting =
        QtConcurrent::run([service = Platform::services().restart, action] { return service->request(action); });
    const std::optional<Platform::Error> error = co_await requesting;
    if (error)
        qCCritical(lcSharedLog).noquote() << error->description();
}
