/*
 * Keeps the lists of pending extensions current and derives the section's mode from them.
 * Construction leads through start() to refresh(), which schedules runRefreshes(); that coroutine
 * has readPendingState() query the platform on a worker thread and hands the result to publish()
 * on the GUI thread. publish() swaps in new wrappers, sets the mode and then announces the
 * refresh. Two flags shared by refresh() and runRefreshes() keep a single read going at a time.
 */
#include "SystemExtensionsManager.h"

#include "Support/PreferenceValue.h"

#include "Support/LogFormat.h"

#include "Support/FeatureFlags.h"
#include "Support/PaneBundle.h"
#include "Support/PaneSelection.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"

#include <QMetaEnum>
#include <QScopeGuard>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The pane's own defaults domain (its bundle's identifier): the "standard defaults".
const QString& standardDefaultsDomain()
{
    return kPaneBundleIdentifier;
}
const QString kMockExtensionsKey = QStringLiteral("MockExtensions");
const QString kKernelExtensionBlocked = QStringLiteral("com.orvane.policyd.kernelext.blocked");

bool mockExtensionsRequested()
{
    // A setting from which booleanFromNumber() gets no value counts as not requested.
    return booleanFromNumber(Platform::defaults().value(standardDefaultsDomain(), kMockExtensionsKey)).value_or(false);
}

} // namespace

// What one refresh read of the platform, off the GUI thread.
struct SystemExtensionsManager::PendingState {
    bool mockExtensions = false;
    QList<Platform::KernelExtensionPolicyItem> kernel;
    std::optional<QList<Platform::ExtensionApprovalRecord>> system;  // none: the client was not asked
    std::optional<Platform::Error> clientError;
    bool requiresSecurityDowngrade = false;
    bool requiresRebootForInstallation = false;
};

SystemExtensionsManager::SystemExtensionsManager(QObject* parent)
    : QObject(parent)
    , m_kernelExtensionPolicy(Platform::services().kernelExtensionPolicy)
    , m_systemExtensionClient(Platform::services().extensionApprovalClient)
    , m_refreshLoad(PendingLoads::shared().begin(QStringLiteral("system extensions")))
{
    if (mockExtensionsRequested()) {
        for (const QString& name : {QStringLiteral("Fake Extension 1"), QStringLiteral("Fake Extension 2")})
            m_pendingMockExtensions.append(new ExtensionWrapper(std::make_shared<MockExtension>(name), this));
    }
    // The callback goes through a QPointer, so a notification delivered after the manager is gone
    // does nothing.
    const QPointer<SystemExtensionsManager> self = this;
    m_notifyToken = Platform::systemCenter().addObserver(kKernelExtensionBlocked, this, [self](const QString&, const QVariantMap&) {
        if (self)
            self->refresh();
    });
    // The host left the pane or revealed a place in it: the administrator's prompt of a save
    // goes, answered as cancelled, and the save changes nothing.
    connect(&PaneSelection::shared(), &PaneSelection::promptsWithdrawn, this, [this] {
        ++m_promptWithdrawals;
        if (m_authContext)
            m_authContext->invalidate();
    });
    // The returned task is dropped: a QCoro task starts at once and carries on by itself, so the
    // coroutine has to check on its own that the manager still exists.
    start();
}

SystemExtensionsManager::~SystemExtensionsManager() = default;

QCoro::Task<> SystemExtensionsManager::start()
{
    const QPointer<SystemExtensionsManager> self = this;
    // The lambda holds its own share of the policy, which keeps it alive on the worker thread even
    // if the manager is destroyed meanwhile.
    QFuture<bool> asking = QtConcurrent::run(
        [policy = m_kernelExtensionPolicy] { return policy->requiresAdministratorToApproveUpdates(); });
    const bool administratorApproves = co_await asking;
    // The manager may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // m_requiresAdminAuth starts out true, so authorization stays required until the policy has
    // answered, and only a negative answer changes anything.
    if (!administratorApproves) {
        qCInfo(lcSharedLog).noquote() << "requiresAdministratorToApproveUpdates == NO";
        setRequiresAdminAuth(false);
    }
    refresh();
}

QString SystemExtensionsManager::name(Mode mode)
{
    // The enumerator names are the texts that QML compares and the log prints, so renaming one
    // changes both.
    return QString::fromLatin1(QMetaEnum::fromType<Mode>().valueToKey(int(mode)));
}

bool SystemExtensionsManager::hasBlockedKernelExtensions() const
{
    return std::any_of(m_pendingKernelExtensions.cbegin(), m_pendingKernelExtensions.cend(),
                       [](const ExtensionWrapper* wrapper) { return !wrapper->pendingUpgrade(); });
}

void SystemExtensionsManager::refresh()
{
    // The load is begun again only if an earlier round has ended it; calls made during a round
    // share the one already active.
    if (!m_refreshLoad.isActive())
        m_refreshLoad = PendingLoads::shared().begin(QStringLiteral("system extensions"));
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    // Published from the event loop, never before refresh() returned.
    m_refreshing = true;
    QTimer::singleShot(0, this, [this] { runRefreshes(); });
}

QCoro::Task<> SystemExtensionsManager::runRefreshes()
{
    const QPointer<SystemExtensionsManager> self = this;
    do {
        // Cleared before the read, so requests made before it starts are covered by it. Requests
        // during the read or its publishing set the flag again, and however many come, they cost
        // one further pass: three calls during one read lead to one more read.
        m_refreshAgain = false;
        // Whether system records are already held is worked out here on the GUI thread. The worker
        // gets that value and shared pointers, and never touches the manager.
        QFuture<PendingState> reading = QtConcurrent::run(readPendingState, m_kernelExtensionPolicy,
                                                          m_systemExtensionClient, !m_pendingSystemExtensions.isEmpty());
        const PendingState state = co_await reading;
        if (!self)
            co_return;
        publish(state);
    } while (m_refreshAgain);
    // Nothing suspends between the loop's last test and this line, so no request can slip in
    // between and be lost.
    m_refreshing = false;
    m_refreshLoad.reset();
}

SystemExtensionsManager::PendingState SystemExtensionsManager::readPendingState(
    std::shared_ptr<Platform::KernelExtensionPolicy> policy, std::shared_ptr<Platform::ExtensionApprovalClient> client,
    bool keptSystemRecords)
{
    PendingState state;
    state.mockExtensions = mockExtensionsRequested();
    // With test records requested, neither the policy nor the client is asked.
    if (state.mockExtensions)
        return state;
    // A read that yields no list is treated as one with no kernel records.
    state.kernel = policy->pendingApprovals().value_or(QList<Platform::KernelExtensionPolicyItem>{});
    // System records kept from an earlier refresh count as waiting, because publish() leaves them
    // in place when the client is not asked.
    bool recordsWait = !state.kernel.isEmpty() || keptSystemRecords;
    if (!FeatureFlag::isEnabled(FeatureFlags::ExtollaExtensibleEnablement)) {
        // A failed call becomes an empty list, which is different from none: publish() then
        // replaces the system records. The error travels along in clientError for the log.
        state.system = client->listPendingApprovalExtensions(&state.clientError)
                           .value_or(QList<Platform::ExtensionApprovalRecord>{});
        // A fresh list has arrived, so the kept records no longer count. With no kernel records
        // and one new system record something waits, and the policy questions below are skipped.
        recordsWait = !state.kernel.isEmpty() || !state.system->isEmpty();
    }
    // The policy's questions matter only while nothing waits; the downgrade comes first.
    if (!recordsWait) {
        state.requiresSecurityDowngrade = policy->requiresSecurityDowngrade();
        if (!state.requiresSecurityDowngrade)
            state.requiresRebootForInstallation = policy->requiresRebootForInstallation();
    }
    return state;
}

void SystemExtensionsManager::publish(const PendingState& state)
{
    // Runs on both ways out of the function, after the mode is set, so receivers of refreshed()
    // see the finished state.
    const auto logMode = qScopeGuard([this] {
        qCInfo(lcSharedLog).noquote() << "New pending extensions mode: " + modeName();
        emit refreshed();
    });
    if (state.mockExtensions) {
        qCDebug(lcSharedLog).noquote() << "Mock extensions requested";
        setMode(Mode::needsMultipleApprovals);
        return;
    }

    QList<ExtensionWrapper*> kernel;
    for (const auto& item : state.kernel)
        kernel.append(new ExtensionWrapper(std::make_shared<Platform::KernelExtensionPolicyItem>(item), this));
    // The list is replaced before its signal goes out, so handlers that read it get the new
    // wrappers. The new wrappers take their switch states from the records just read, not from the
    // wrappers they replace.
    replaceList(m_pendingKernelExtensions, std::move(kernel));
    emit pendingKernelExtensionsChanged();
    qCInfo(lcSharedLog).noquote() << QStringLiteral("pendingApprovals count %1").arg(m_pendingKernelExtensions.size());

    // When the client was not asked, the earlier system wrappers stay and still count towards the
    // mode below.
    if (state.system) {
        QList<ExtensionWrapper*> system;
        for (const auto& record : *state.system)
            system.append(new ExtensionWrapper(ExtensionWrapper::record(record), this));
        replaceList(m_pendingSystemExtensions, std::move(system));
        emit pendingSystemExtensionsChanged();
        qCInfo(lcSharedLog).noquote() << QStringLiteral("listPendingApprovalExtensions count: %1 \u2014\u00A0error: %2")
                                             .arg(m_pendingSystemExtensions.size())
                                             .arg(state.clientError ? state.clientError->message : QStringLiteral("none"));
    }

    // Both kinds count together: one kernel and one system record make 2 and give
    // needsMultipleApprovals, while a single record of either kind gives needsApproval. The
    // policy's answers matter only at 0.
    const qsizetype waiting = m_pendingKernelExtensions.size() + m_pendingSystemExtensions.size();
    if (waiting > 0) {
        setMode(waiting > 1 ? Mode::needsMultipleApprovals : Mode::needsApproval);
    } else if (state.requiresSecurityDowngrade) {
        setMode(Mode::requestsDowngrade);
        qCDebug(lcSharedLog).noquote() << "requiresSecurityDowngrade";
    } else if (state.requiresRebootForInstallation) {
        setMode(Mode::needsReboot);
        qCDebug(lcSharedLog).noquote() << "requiresRebootForInstallation";
    } else {
        setMode(Mode::empty);
    }
}

void SystemExtensionsManager::replaceList(QList<ExtensionWrapper*>& list, QList<ExtensionWrapper*> wrappers)
{
    // Held as QPointers because a wrapper may be destroyed before the timer fires. If the manager
    // goes first, the timer does not fire and the wrappers go with it as its children.
    QList<QPointer<ExtensionWrapper>> retired(list.cbegin(), list.cend());
    list = std::move(wrappers);
    // Views drop the delegates of replaced wrappers when they next lay themselves out.
    QTimer::singleShot(std::chrono::seconds(1), this, [retired] {
        for (const QPointer<ExtensionWrapper>& wrapper : retired) {
            if (wrapper)
                wrapper->deleteLater();
        }
    });
}

void SystemExtensionsManager::setMode(Mode mode)
{
    // An unchanged mode sends no signal, so code that must react to each refresh has to follow
    // refreshed() instead.
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void SystemExtensionsManager::logCurrentState() const
{
    // With onlyOn set, just the wrappers whose switch is on are listed; otherwise all of them are.
    const auto descriptions = [](const QList<ExtensionWrapper*>& wrappers, bool onlyOn) {
        QStringList texts;
        for (const ExtensionWrapper* wrapper : wrappers) {
            if (!onlyOn || wrapper->isOn())
                texts.append(wrapper->description());
        }
        return LogFormat::list(texts);
    };
    // The two counts are filled in first, then the four texts in a single arg() call. Chained
    // calls would treat a "%5" inside a description as a placeholder and put a later text there.
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Pending extensions:         %1 kernel + %2 system\n"
                                                    "Kernel extensions: %3\n"
                                                    "System extensions: %4\n"
                                                    "Allowing kernel extensions: %5\n"
                                                    "Allowing system extensions: %6")
                                         .arg(m_pendingKernelExtensions.size())
                                         .arg(m_pendingSystemExtensions.size())
                                         .arg(descriptions(m_pendingKernelExtensions, false),
                                              descriptions(m_pendingSystemExtensions, false),
                                              descriptions(m_pendingKernelExtensions, true),
                                              descriptions(m_pendingSystemExtensions, true));
}

// This setter and those below return early on an equal value, so two-way bindings settle, and they
// store before they emit, so handlers read the new value. ExtensionWrapper::setIsOn() differs in
// notifying every time.
void SystemExtensionsManager::setIsPresentingRefreshError(bool presenting)
{
    if (m_isPresentingRefreshError == presenting)
        return;
    m_isPresentingRefreshError = presenting;
    emit isPresentingRefreshErrorChanged();
}

void SystemExtensionsManager::setShouldPromptForRebootAfterSave(bool prompt)
{
    if (m_shouldPromptForRebootAfterSave == prompt)
        return;
    m_shouldPromptForRebootAfterSave = prompt;
    emit shouldPromptForRebootAfterSaveChanged();
}

void SystemExtensionsManager::setUserAgreedToReboot(bool agreed)
{
    if (m_userAgreedToReboot == agreed)
        return;
    m_userAgreedToReboot = agreed;
    emit userAgreedToRebootChanged();
}

void SystemExtensionsManager::setShouldShowProgressSheet(bool show)
{
    if (m_shouldShowProgressSheet == show)
        return;
    m_shouldShowProgressSheet = show;
    emit shouldShowProgressSheetChanged();
}

void SystemExtensionsManager::setRequiresAdminAuth(bool required)
{
    if (m_requiresAdminAuth == required)
        return;
    m_requiresAdminAuth = required;
    emit requiresAdminAuthChanged();
}
