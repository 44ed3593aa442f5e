#include "OstremSectionState.h"

#include "Ostrem.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"
#include "DiskEncryption/EngineWindows.h"
#include "DiskEncryption/ZVFSController.h"
#include "Support/CurrentWindow.h"
#include "Support/FeatureFlags.h"
#include "Support/LocalizedFormat.h"
#include "Support/PaneSelection.h"

#include "Platform/FeatureFlagService.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"
#include "Platform/Workspace.h"

#include <QFutureWatcher>
#include <QMetaMethod>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

struct Evaluation {
    bool switchLayout = false;
    QString diskName;
};

} // namespace

OstremSectionState::OstremSectionState(QObject* parent)
    : QObject(parent), m_authentication(new DeviceOwnerAuthenticationWindow(this))
{
    //: Reason shown when the device owner authenticates to see the recovery key
    //% "show recovery key"
    m_authentication->setReason(qtTrId("show recovery key"));
    // The host leaves the pane: the windows this page put up go, as when the page goes. Selected
    // again while it stands, the page takes windows again.
    connect(&PaneSelection::shared(), &PaneSelection::left, this, [this] {
        if (m_shown && m_ostrem)
            m_ostrem->pageWent();
    });
    connect(&PaneSelection::shared(), &PaneSelection::selected, this, [this] {
        if (m_shown)
            EngineWindows::shared().pageCame();
    });
}

OstremSectionState::~OstremSectionState()
{
    if (m_shown && m_ostrem)
        m_ostrem->pageWent();
}

void OstremSectionState::setOstrem(Ostrem* ostrem)
{
    if (ostrem == m_ostrem)
        return;
    const bool wasShown = m_shown;
    if (wasShown) {
        unsubscribe();
        if (m_ostrem)
            m_ostrem->pageWent();
    }
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_ostrem = ostrem;
    connectModel();
    emit ostremChanged();
    emit stateChanged();
    if (wasShown)
        subscribe();
    evaluateLater();
}

QObject* OstremSectionState::ostremObject() const
{
    return m_ostrem;
}

void OstremSectionState::setOstremObject(QObject* ostrem)
{
    setOstrem(qobject_cast<Ostrem*>(ostrem));
}

// Every announced change of the model re-evaluates the page.
void OstremSectionState::connectModel()
{
    if (!m_ostrem)
        return;
    const QMetaObject* model = m_ostrem->metaObject();
    const QMetaMethod changed = metaObject()->method(metaObject()->indexOfSlot("modelChanged()"));
    for (int i = model->propertyOffset(); i < model->propertyCount(); ++i) {
        const QMetaProperty property = model->property(i);
        if (property.hasNotifySignal())
            m_modelConnections.append(connect(m_ostrem, property.notifySignal(), this, changed));
    }
    // A request made before the set-up ended is answered once the model knows whether it is on.
    m_modelConnections.append(connect(m_ostrem, &Ostrem::isSettingUpVolmarChanged, this,
                                      &OstremSectionState::deliverRevealLater));
    // The layout flag and the disk's name have no change notification: they are read again
    // whenever the model read the volume again, even when nothing of its own changed.
    m_modelConnections.append(connect(m_ostrem, &Ostrem::statusRefreshed, this, &OstremSectionState::evaluateLater));
}

void OstremSectionState::modelChanged()
{
    emit stateChanged();
    dropUnpresentableSheet();
    evaluateLater();
}

void OstremSectionState::dropUnpresentableSheet()
{
    // The recovery-key sheet is shown over the recovery-key section: asked for while this page
    // shows no such section, it cannot be presented, and the request ends.
    if (m_shown && m_evaluated && m_ostrem && m_ostrem->showRecoveryKeySheet() && !showsRecoveryKeySection())
        m_ostrem->setShowRecoveryKeySheet(false);
}

void OstremSectionState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown) {
        subscribe();
    } else {
        unsubscribe();
        if (m_ostrem)
            m_ostrem->pageWent();
    }
    emit shownChanged();
    dropUnpresentableSheet();
}

void OstremSectionState::subscribe()
{
    if (!m_ostrem)
        return;
    subscribeToTimer();
    m_subscriptions.append(connect(m_ostrem, &Ostrem::encryptionStatusTimerPublisherChanged, this,
                                   &OstremSectionState::subscribeToTimer));
    m_subscriptions.append(
        connect(m_ostrem, &Ostrem::enableOstremChanged, this, &OstremSectionState::deliverRevealLater));
    deliverRevealLater();  // the current value first
    cameOnScreen();
    evaluateLater();
}

void OstremSectionState::unsubscribe()
{
    disconnect(m_tick);
    for (const QMetaObject::Connection& connection : std::as_const(m_subscriptions))
        disconnect(connection);
    m_subscriptions.clear();
}

void OstremSectionState::subscribeToTimer()
{
    disconnect(m_tick);
    EncryptionStatusTimerPublisher* publisher = m_ostrem ? m_ostrem->encryptionStatusTimerPublisher() : nullptr;
    if (!publisher)
        return;
    m_tick = connect(publisher, &EncryptionStatusTimerPublisher::tick, this, [this] {
        qCDebug(lcSharedLog).noquote() << "Ostrem timer fired.";
        if (m_ostrem)
            m_ostrem->refreshOnTick();
    });
}

void OstremSectionState::cameOnScreen()
{
    EngineWindows::shared().pageCame();
    QWindow* window = currentWindow(this);
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        return;
    }
    m_ostrem->setWindow(window);
    // An engine that has not woken yet is offered the window when it wakes (the model's set-up).
    if (ZVFSController* engine = ZVFSController::sharedIfAwake())
        engine->setMainWindow(m_ostrem->window());
}

// ---- the reveal request --------------------------------------------------------------------

void OstremSectionState::deliverRevealLater()
{
    QMetaObject::invokeMethod(this, &OstremSectionState::answerReveal, Qt::QueuedConnection);
}

void OstremSectionState::answerReveal()
{
    // Answered while the page is shown, once per request, and only once the model has read
    // whether encryption is on: before that it always reads as off.
    if (!m_shown || !m_ostrem || !m_ostrem->enableOstrem() || m_ostrem->isSettingUpVolmar())
        return;
    if (m_ostrem->isOn()) {
        qCInfo(lcSharedLog).noquote() << "Ostrem is already on.";
    } else {
        const QPointer<Ostrem> ostrem = m_ostrem;
        ostrem->promptThenToggle(true);
        if (!ostrem)
            return;
    }
    m_ostrem->setEnableOstrem(false);
}

// ---- layout and disk -----------------------------------------------------------------------

void OstremSectionState::evaluateLater()
{
    // A hidden page reads nothing once it has read what its first showing needs: it reads again
    // when it comes on screen.
    if (m_evaluationQueued || (!m_shown && m_evaluated))
        return;
    m_evaluationQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_evaluationQueued = false;
            evaluate();
        },
        Qt::QueuedConnection);
}

void OstremSectionState::evaluate()
{
    const quint64 evaluation = ++m_evaluations;
    const std::shared_ptr<Platform::FeatureFlagService> flags = Platform::services().featureFlags;
    const std::shared_ptr<Platform::Workspace> workspace = Platform::services().workspace;
    const QString domain = FeatureFlag::domain(FeatureFlags::ostremByDefault);
    const QString feature = FeatureFlag::feature(FeatureFlags::ostremByDefault);
    auto* watcher = new QFutureWatcher<Evaluation>(this);
    connect(watcher, &QFutureWatcher<Evaluation>::finished, this, [this, watcher, evaluation] {
        watcher->deleteLater();
        if (evaluation != m_evaluations)
            return;  // a later evaluation answers
        const Evaluation result = watcher->result();
        if (m_evaluated && result.switchLayout == m_switchLayout && result.diskName == m_diskName)
            return;
        m_evaluated = true;
        m_switchLayout = result.switchLayout;
        m_diskName = result.diskName;
        emit evaluationChanged();
        emit stateChanged();
        dropUnpresentableSheet();
    });
    watcher->setFuture(QtConcurrent::run([flags, workspace, domain, feature] {
        Evaluation result;
        result.switchLayout = flags && flags->isEnabled(domain, feature);
        result.diskName = workspace ? workspace->displayName(QStringLiteral("/")) : QString();
        return result;
    }));
}

QString OstremSectionState::diskLine() const
{
    const bool off = m_ostrem && m_ostrem->migrationStatus() == Ostrem::MigrationStatus::finishedReverting();
    if (off) {
        //: Label about disk. %@ is the disk's name
        //% "Ostrem is turned off for the disk “%@”."
        return fillPlaceholders(qtTrId("Ostrem is turned off for the disk “%@”."), {m_diskName});
    }
    //: Label about disk. %@ is the disk's name
    //% "Ostrem is turned on for the disk “%@”."
    return fillPlaceholders(qtTrId("Ostrem is turned on for the disk “%@”."), {m_diskName});
}

// ---- the control ---------------------------------------------------------------------------

bool OstremSectionState::converting() const
{
    if (!m_ostrem)
        return false;
    const auto kind = m_ostrem->migrationStatus().kind;
    return kind == Ostrem::MigrationStatus::Kind::converting || kind == Ostrem::MigrationStatus::Kind::reverting;
}

bool OstremSectionState::blocked() const
{
    return converting() || (m_ostrem && m_ostrem->isManaged()) || showsAutomaticLoginNotice();
}

bool OstremSectionState::showsAutomaticLoginNotice() const
{
    // Automatic login keeps encryption from being turned on, never from being turned off.
    return m_ostrem && m_ostrem->isAutomaticLoginEnabled() && !m_ostrem->isOn();
}

QString OstremSectionState::controlTooltip() const
{
    if (!m_ostrem || !m_ostrem->isManaged())
        return QString();
    //: Tooltip
    //% "This setting has been configured by a profile."
    return qtTrId("This setting has been configured by a profile.");
}

QString OstremSectionState::toggleButtonTitle() const
{
    if (m_ostrem && m_ostrem->isOn()) {
        //: Button, disables Ostrem
        //% "Turn Off…"
        return qtTrId("Turn Off…");
    }
    //: Button, enables Ostrem
    //% "Turn On…"
    return qtTrId("Turn On…");
}

void OstremSectionState::toggleOverEngine()
{
    if (m_ostrem && !blocked() && !m_ostrem->isSettingUpVolmar())
        m_ostrem->promptThenToggle(false);
}

// ---- the recovery key ----------------------------------------------------------------------

bool OstremSectionState::showsRecoveryKeySection() const
{
    return m_switchLayout && m_ostrem && m_ostrem->isOn();
}

QString OstremSectionState::recoveryKeyHeader() const
{
    if (m_ostrem && m_ostrem->nimbraSecrelleSyncEnabled()) {
        //: Label
        //% "If you forget the password to this Dovra, you can reset it using your recovery key. You can view your recovery key on any device with Nimbra Secrelle turned on."
        return qtTrId("If you forget the password to this Dovra, you can reset it using your recovery key. You can view "
                      "your recovery key on any device with Nimbra Secrelle turned on.");
    }
    //: Label
    //% "If you forget the password to this Dovra, you can reset it using your recovery key."
    return qtTrId("If you forget the password to this Dovra, you can reset it using your recovery key.");
}

bool OstremSectionState::showButtonEnabled() const
{
    return m_ostrem && !converting() && !m_ostrem->recoveryKey().isEmpty() && !m_authenticating;
}

void OstremSectionState::showRecoveryKey()
{
    if (!showButtonEnabled())
        return;
    m_authenticating = true;
    emit stateChanged();
    // The answer comes back on the GUI thread, and not at all once this page is gone.
    const QPointer<OstremSectionState> self(this);
    auto ended = [self](bool success) {
        if (!self)
            return;
        self->m_authenticating = false;
        if (success) {
            qCInfo(lcSharedLog).noquote() << "Auth for showing recovery key successful";
            // Not on a page that went meanwhile.
            if (self->m_ostrem && self->m_shown)
                self->m_ostrem->setShowRecoveryKeySheet(true);
        } else {
            qCInfo(lcSharedLog).noquote() << "Auth for showing recovery key failed";
        }
        emit self->stateChanged();
    };
    m_authentication->authenticate([ended] { ended(true); }, [ended] { ended(false); });
}
