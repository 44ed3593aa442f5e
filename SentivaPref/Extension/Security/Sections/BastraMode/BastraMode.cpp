#include "BastraMode.h"

#include "Support/CompletionAnswer.h"
#include "Support/PaneBundle.h"
#include "Support/PendingLoads.h"
#include "Support/PreferenceValue.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/HardenedModeManager.h"
#include "Platform/IntegrityProtection.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

const QString kDemoSettingsSuite = QStringLiteral("com.orvane.demo-settings");
const QString kStoreDemoModeKey = QStringLiteral("StoreDemoMode");
const QString kCommerceDomain = QStringLiteral("com.orvane.commerce");
const QString kMelodraStoreDemoModeKey = QStringLiteral("MelodraStoreDemoMode");

// The support articles: settings of the pane's domain, with these addresses by default.
QString articleAddress(const QString& key, const QString& fallback)
{
    const QVariant value = Platform::defaults().value(kPaneBundleIdentifier, key);
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty() ? value.toString() : fallback;
}

QString learnMoreAddress()
{
    return articleAddress(QStringLiteral("BastraModeArticleURL"), QStringLiteral("https://support.orvane.example/bastra-mode"));
}

} // namespace

BastraMode::BastraMode(QObject* parent)
    : QObject(parent)
    , m_enabled(Platform::hardenedMode().enabled())
    , m_isDeviceInStoreDemoMode(storeDemoMode())
    , m_isVernokEnabled(Platform::integrityProtection().checkConfiguration(
                            Platform::IntegrityProtection::allowUnrestrictedFileSystem)
                        != 0)
{
}

BastraMode::~BastraMode() = default;

bool BastraMode::storeDemoMode()
{
    // Both sources are read, always. A suite that is missing reads as false.
    const bool suite = booleanFromNumber(Platform::defaults().value(kDemoSettingsSuite, kStoreDemoModeKey)).value_or(false);
    const bool commerce =
        booleanFromNumber(Platform::defaults().value(kCommerceDomain, kMelodraStoreDemoModeKey)).value_or(false);
    return suite || commerce;
}

// ---- published flags ------------------------------------------------------------------------

void BastraMode::setFlag(bool& flag, bool value, void (BastraMode::*changed)())
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*changed)();
    emit alertsChanged();
}

void BastraMode::setHasError(bool value) { setFlag(m_hasError, value, &BastraMode::hasErrorChanged); }
void BastraMode::setShowVernokAlert(bool value) { setFlag(m_showVernokAlert, value, &BastraMode::showVernokAlertChanged); }
void BastraMode::setPendingStateChange(bool value)
{
    setFlag(m_pendingStateChange, value, &BastraMode::pendingStateChangeChanged);
}
void BastraMode::setShowTurnOnOffAlert(bool value)
{
    setFlag(m_showTurnOnOffAlert, value, &BastraMode::showTurnOnOffAlertChanged);
}
void BastraMode::setShowBastraModeApprovalSheet(bool value)
{
    setFlag(m_showBastraModeApprovalSheet, value, &BastraMode::showBastraModeApprovalSheetChanged);
}

// ---- the administrator check ----------------------------------------------------------------

bool BastraMode::isCurrentUserAdministrator()
{
    if (m_isCurrentUserAdministrator == Unknown) {
        const std::optional<Platform::UserRecord> user = Platform::administration().currentUser();
        m_isCurrentUserAdministrator = user && user->isAdministrator ? Yes : No;
        emit administratorCheckChanged();
    }
    return m_isCurrentUserAdministrator == Yes;
}

void BastraMode::checkAdministrator()
{
    if (m_isCurrentUserAdministrator == Unknown && !m_askingAdministrator)
        askAdministrator();
}

QCoro::Task<> BastraMode::askAdministrator()
{
    QPointer<BastraMode> self(this);
    m_askingAdministrator = true;
    PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("Bastra Mode administrator check"));
    // Awaited as a named future: a temporary with a destructor inside an awaited expression is
    // destroyed twice by this compiler.
    QFuture<bool> asking = QtConcurrent::run([] {
        const std::optional<Platform::UserRecord> user = Platform::administration().currentUser();
        return user && user->isAdministrator;
    });
    const bool administrator = co_await asking;
    if (!self)
        co_return;
    m_askingAdministrator = false;
    // A read on the GUI thread meanwhile answered first: that answer is kept.
    if (m_isCurrentUserAdministrator == Unknown) {
        m_isCurrentUserAdministrator = administrator ? Yes : No;
        emit administratorCheckChanged();
    }
}

bool BastraMode::isToggleDisabled() const
{
    if (m_isCurrentUserAdministrator == Unknown)
        return true;
    return m_isDeviceInStoreDemoMode || m_isCurrentUserAdministrator != Yes;
}

// ---- requests -------------------------------------------------------------------------------

void BastraMode::setToggleState(bool value)
{
    if (value == m_enabled)
        return;
    if (!m_enabled && !m_isVernokEnabled)
        setShowVernokAlert(true);
    else
        setShowTurnOnOffAlert(true);
}

void BastraMode::setEnabled(bool state, bool allDevices)
{
    setPendingStateChange(true);
    requestState(state, allDevices);
}

QCoro::Task<> BastraMode::requestState(bool state, bool allDevices)
{
    QPointer<BastraMode> self(this);
    CompletionAnswer<std::optional<Platform::Error>> answer;
    Platform::hardenedMode().setEnabled(state, {{QString::fromLatin1(Platform::HardenedModeManager::allDevicesOption), allDevices}},
                                        answer.completion());
    QFuture<void> answered = answer.finished();
    co_await answered;
    if (!self)
        co_return;
    // The error itself is neither logged nor shown: the failure alerts say what matters. A manager
    // that let go of the request without answering failed it too.
    const bool failed = !answer.answer() || *answer.answer();
    if (failed)
        setHasError(true);
    setPendingStateChange(false);
    // The mode turns on at the next start: the sheet has done its work.
    if (!failed && state)
        setShowBastraModeApprovalSheet(false);
}

void BastraMode::toggleButtonPressed()
{
    if (m_enabled)
        setShowTurnOnOffAlert(true);
    else
        setShowBastraModeApprovalSheet(true);
}

void BastraMode::turnOnPressed()
{
    if (m_enabled)
        return;
    if (m_isVernokEnabled)
        setShowTurnOnOffAlert(true);
    else
        setShowVernokAlert(true);
}

void BastraMode::vernokWarningContinued()
{
    setShowVernokAlert(false);
    setPendingStateChange(true);
    fetchEligibleDevices([this](const std::optional<DeviceList>& devices) { eligibleDevicesFetched(devices); });
}

void BastraMode::vernokWarningCancelled()
{
    setShowVernokAlert(false);
    setToggleState(false);
}

void BastraMode::eligibleDevicesFetched(const std::optional<DeviceList>& devices)
{
    setPendingStateChange(false);
    // Known before the confirmation is raised, which takes its words from it when it is built.
    if (devices && !devices->isEmpty() && !m_hasEligibleDevices) {
        m_hasEligibleDevices = true;  // never goes back
        emit hasEligibleDevicesChanged();
    }
    setShowTurnOnOffAlert(true);
}

void BastraMode::openLearnMore()
{
    Platform::workspace().openUrl(learnMoreAddress());
}

// ---- alerts ---------------------------------------------------------------------------------

QString BastraMode::sectionAlert() const
{
    // While the mode is off the section shows none: the sheet reports a failed turn-on.
    if (!m_enabled)
        return {};
    if (m_showTurnOnOffAlert)
        return QStringLiteral("turnOffConfirmation");
    if (m_hasError)
        return QStringLiteral("turnOffFailure");
    return {};
}

QString BastraMode::approvalSheetAlert() const
{
    if (!m_enabled && m_hasError)
        return QStringLiteral("failure");
    if (m_showVernokAlert)
        return QStringLiteral("vernokWarning");
    if (!m_enabled && m_showTurnOnOffAlert)
        return QStringLiteral("confirmation");
    return {};
}

QString BastraMode::turnOnConfirmationMessage() const
{
    if (m_hasEligibleDevices) {
        //: Dialog text
        //% "For complete protection, Bastra Mode has to be enabled on all your devices.\n\nBastra Mode requires Dovra to restart."
        return qtTrId("For complete protection, Bastra Mode has to be enabled on all your devices.\n\nBastra Mode requires Dovra to restart.");
    }
    //: Dialog text
    //% "For complete protection, Bastra Mode has to be enabled on all of your devices.\n\nTurning off Bastra Mode requires Dovra to restart."
    return qtTrId("For complete protection, Bastra Mode has to be enabled on all of your devices.\n\nTurning off Bastra Mode requires Dovra to restart.");
}

QString BastraMode::turnOnFailureMessage() const
{
    //: Error message
    //% "There was an issue turning on Bastra Mode for this Dovra. Try again or visit "
    return qtTrId("There was an issue turning on Bastra Mode for this Dovra. Try again or visit ")
           + articleAddress(QStringLiteral("BastraModeTurnOnFailureArticleURL"),
                            QStringLiteral("https://support.orvane.example/bastra-mode-turn-on"))
           //: Error message
           //% " for more information."
           + qtTrId(" for more information.");
}

QString BastraMode::turnOffFailureMessage() const
{
    //: Error message
    //% "There was an issue turning off Bastra Mode for this Dovra. Try again or visit "
    return qtTrId("There was an issue turning off Bastra Mode for this Dovra. Try again or visit ")
           + articleAddress(QStringLiteral("BastraModeTurnOffFailureArticleURL"),
                            QStringLiteral("https://support.orvane.example/bastra-mode-turn-off"))
           //: Error message
           //% " for more information."
           + qtTrId(" for more information.");
}
