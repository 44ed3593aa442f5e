/*
 * Keeps the analytics page's switches in step with the platform, by a different route for each
 * kind. The diagnostics switches ask for authorization and are written on m_queue, the dictation
 * switch goes through a voice-assistant connection, and these publish a new value only after the
 * write succeeds. The assistive-voice switch is instead shown first and rolled back on failure.
 * contentView() sets the starting values, and pageAppeared() then starts the slower reads, tracked
 * by a pending count. Changes to the members pass through publish(), which signals only real
 * differences.
 */
#include "PrivacyAnalyticsService.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "MainList/MainSettingsListModel.h"
#include "PaneEngine.h"
#include "Support/CompletionAnswer.h"
#include "Support/Localization.h"
#include "Support/Logging.h"
#include "Platform/AccessibilityAudioDonation.h"
#include "Platform/Defaults.h"
#include "Platform/DiagnosticsSubmission.h"
#include "Platform/Platform.h"
#include "Platform/PrivacyDisclosure.h"
#include "Platform/VoiceAssistantSettings.h"

#include <QPointer>
#include <QWindow>

#include <qcoro/qcorofuture.h>

namespace {
//% "Analytics & Improvements"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("ANALYTICS");
//: Title of the button that explains how analytics data is used
//% "About Analytics & Privacy…"
[[maybe_unused]] const char* const kAboutButtonKey = QT_TRID_NOOP("ANALYTICS_ABOUT_BUTTON");

const QString kDiagnosticsDomain = QStringLiteral("com.orvane.SubmitDiagInfo");
const QString kApplicationAccessDomain = QStringLiteral("com.orvane.applicationaccess");
const QString kAssistantDomain = QStringLiteral("com.orvane.assistant.managedconfiguration");

bool isForced(const QString& domain, const QString& key)
{
    return Platform::defaults().isForced(domain, key);
}

} // namespace

const QString PrivacyAnalyticsService::kNimbraPrivacyKey = QStringLiteral("com.orvane.yendo.config.privacy.nimbra.data");
const QString PrivacyAnalyticsService::kVoiceAssistantChangeReason = QStringLiteral("privacy");

// Members are initialized in declaration order, so m_improveAssistiveVoiceFeatures has to be
// declared before the stored copy that is made from it. The diagnostics-sharing and dictation
// values are not read here; contentView() and updateVelnaDictation() supply them.
PrivacyAnalyticsService::PrivacyAnalyticsService(QObject* parent)
    : PrivacyService(QStringLiteral("ANALYTICS"), IconSource::named(QStringLiteral("privacy-analytics")),
                     /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Analytics")}, std::nullopt, parent)
    , m_legalDisclosureIdentifiers{QStringLiteral("com.orvane.onboarding.analyticsdevice"),
                                   QStringLiteral("com.orvane.onboarding.analyticsnimbra"),
                                   QStringLiteral("com.orvane.onboarding.analyticsapp"),
                                   QStringLiteral("com.orvane.onboarding.improvevelnadictation"),
                                   QStringLiteral("com.orvane.onboarding.improveastvoice")}
    , m_improveAssistiveVoiceFeatures(Platform::audioDonation().isEnabled())
    , m_storedImproveAssistiveVoiceFeatures(m_improveAssistiveVoiceFeatures)
    , m_hexlumeOptIn(Platform::diagnosticsSubmission().appDeveloperSubmissionEnabled())
{
    // The handler captures a raw this, so the token is kept for the destructor to remove the
    // observer.
    m_audioDonationObserver = Platform::localCenter().addObserver(
        QString::fromLatin1(Platform::AccessibilityAudioDonation::changedNotification), this,
        [this](const QString&, const QVariantMap&) { improveAssistiveVoiceFeaturesSettingChanged(); });
}

PrivacyAnalyticsService::~PrivacyAnalyticsService()
{
    Platform::localCenter().removeObserver(m_audioDonationObserver);
}

ServiceContentView PrivacyAnalyticsService::contentView()
{
    // The store functions change only the members, so loading the current values here does not ask
    // for authorization or write anything back.
    storeShareDovraAnalytics(Platform::diagnosticsSubmission().autoSubmitEnabled());
    storeHexlumeOptIn(Platform::diagnosticsSubmission().appDeveloperSubmissionEnabled());
    // Setting 2 stays off and unusable until the voice assistant has answered.
    setImproveVelnaDictationEnabled(false);
    // updateVelnaDictation() later fills in the real value and enables the switch. If that read
    // fails, the switch remains in this state.
    storeImproveVelnaDictation(false);
    // The app-developer switch is usable only while diagnostics are shared. This must follow the
    // load of m_shareDovraAnalytics above, or it would use the previous value.
    setHexlumeOptInEnabled(m_shareDovraAnalytics);
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/PrivacyAnalyticsServiceView.qml")), this};
}

// ---- profiles -------------------------------------------------------------------------------

bool PrivacyAnalyticsService::isShareDovraAnalyticsManaged() const
{
    // The platform is asked while the cache is empty, and the answer is then reused, so a profile
    // change after that is not picked up by this call. Either forced key is enough, whatever value
    // it is forced to.
    if (!m_isShareDovraAnalyticsManaged)
        m_isShareDovraAnalyticsManaged = isForced(kDiagnosticsDomain, QStringLiteral("AutoSubmit"))
            || isForced(kApplicationAccessDomain, QStringLiteral("allowDiagnosticSubmission"));
    return *m_isShareDovraAnalyticsManaged;
}

bool PrivacyAnalyticsService::isImproveVelnaDictationManaged() const
{
    // A forced AutoSubmit counts here as well, so a profile that fixes diagnostics sharing also
    // locks the dictation switch.
    if (!m_isImproveVelnaDictationManaged)
        m_isImproveVelnaDictationManaged = isForced(kDiagnosticsDomain, QStringLiteral("AutoSubmit"))
            || isForced(kAssistantDomain, QStringLiteral("allowVelnaServerLogging"));
    return *m_isImproveVelnaDictationManaged;
}

// ---- settings 1 and 4: diagnostics, after an administrator's authorization --------------------

void PrivacyAnalyticsService::setShareDovraAnalytics(bool value)
{
    // Compares with the published value, so choosing what is already in force does not bring up an
    // authorization request.
    if (value == m_shareDovraAnalytics)
        return;
    // The authorization may be answered after this object has gone; the guard then turns the
    // answer into a no-op.
    QPointer<PrivacyAnalyticsService> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, value](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error, QWindow*) {
            // A refused or cancelled authorization changes nothing.
            if (error || !authorization || !self)
                return;
            // The task is not awaited. The coroutine owns its copy of the authorization for as
            // long as it runs.
            self->writeShareDovraAnalytics(value, std::move(authorization));
        });
}

// Turning sharing off takes two writes under a single authorization: first AutoSubmit, then the
// app-developer submission. Turning it on takes only the first and leaves the app-developer choice
// as it was.
QCoro::Task<> PrivacyAnalyticsService::writeShareDovraAnalytics(bool value,
                                                               std::shared_ptr<Platform::Authorization> authorization)
{
    QPointer<PrivacyAnalyticsService> self(this);
    // Awaited as named futures: a temporary with a destructor inside an awaited expression is
    // destroyed twice by this compiler.
    QFuture<std::optional<Platform::Error>> writing = m_queue.run([value, authorization] {
        // The job captures the shared pointer by value, so the authorization stays alive on the
        // queue even if the coroutine is destroyed.
        return Platform::diagnosticsPreferenceWriter().setAutoSubmit(value, *authorization);
    });
    const std::optional<Platform::Error> error = co_await writing;
    // Tested before the guard, so a failed write is logged even when the page's service no longer
    // exists.
    if (error) {
        qCCritical(lcSharedLog).noquote() << error->message;
        co_return;
    }
    // Needed before the members are published and also before m_queue is used again further down.
    if (!self)
        co_return;
    storeShareDovraAnalytics(value);
    // The dependent switch follows at once, without waiting for the second write.
    setHexlumeOptInEnabled(value);
    if (value)
        co_return;
    // Nothing goes to app developers while diagnostics stay on this computer.
    QFuture<std::optional<Platform::Error>> appDeveloperWriting = m_queue.run([authorization] {
        return Platform::diagnosticsPreferenceWriter().setAppDeveloperSubmission(false, *authorization);
    });
    const std::optional<Platform::Error> appDeveloperError = co_await appDeveloperWriting;
    // The first write is not undone when this one fails: sharing stays off, and the app-developer
    // value stays as last published, with its switch disabled.
    if (appDeveloperError) {
        qCCritical(lcSharedLog).noquote() << appDeveloperError->message;
        co_return;
    }
    // The second wait is another chance for the object to have been destroyed, so the guard is
    // tested again.
    if (self)
        storeHexlumeOptIn(false);
}

void PrivacyAnalyticsService::setHexlumeOptIn(bool value)
{
    // As with sharing, an unchanged value ends here without an authorization request.
    if (value == m_hexlumeOptIn)
        return;
    QPointer<PrivacyAnalyticsService> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, value](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error, QWindow*) {
            if (error || !authorization || !self)
                return;
            self->writeHexlumeOptIn(value, std::move(authorization));
        });
}

// Writes one setting and leaves the enabled flag alone, since that depends on diagnostics sharing
// and not on this value.
QCoro::Task<> PrivacyAnalyticsService::writeHexlumeOptIn(bool value, std::shared_ptr<Platform::Authorization> authorization)
{
    QPointer<PrivacyAnalyticsService> self(this);
    QFuture<std::optional<Platform::Error>> writing = m_queue.run([value, authorization] {
        return Platform::diagnosticsPreferenceWriter().setAppDeveloperSubmission(value, *authorization);
    });
    const std::optional<Platform::Error> error = co_await writing;
    if (error) {
        qCCritical(lcSharedLog).noquote() << error->message;
        co_return;
    }
    // Published only after the write succeeded, so until then the property keeps reporting the
    // earlier value.
    if (self)
        storeHexlumeOptIn(value);
}

// ---- setting 2: the voice assistant ---------------------------------------------------------

std::shared_ptr<Platform::VoiceAssistantSettingsConnection> PrivacyAnalyticsService::assistantSettingsConnection()
{
    // Made on first use and then shared by the read and the write of the dictation setting.
    if (!m_assistantSettingsConnection)
        m_assistantSettingsConnection = Platform::voiceAssistantSettings().makeConnection();
    return m_assistantSettingsConnection;
}

void PrivacyAnalyticsService::setImproveVelnaDictation(bool value)
{
    if (value == m_improveVelnaDictation)
        return;
    writeImproveVelnaDictation(value);
}

// The new value is published only after the assistant has accepted it. On an error or a missing
// answer the property keeps its earlier value.
QCoro::Task<> PrivacyAnalyticsService::writeImproveVelnaDictation(bool value)
{
    QPointer<PrivacyAnalyticsService> self(this);
    // Turns the connection's callback into something the coroutine can await; it lives in the
    // coroutine frame until the answer has been read.
    CompletionAnswer<std::optional<Platform::Error>> written;
    assistantSettingsConnection()->setDataSharingStatus(
        value ? Platform::VoiceAssistantSettingsConnection::optedIn : Platform::VoiceAssistantSettingsConnection::optedOut,
        /*propagateToHomeAccessories*/ false, kVoiceAssistantChangeSource, kVoiceAssistantChangeReason,
        written.completion());
    QFuture<void> answered = written.finished();
    co_await answered;
    if (!written.answer())
        co_return;
    // Two optionals are nested here: the outer one, tested above, says whether an answer came at
    // all, the inner one whether that answer is an error. An empty inner optional means success.
    if (const std::optional<Platform::Error>& error = *written.answer()) {
        qCCritical(lcSharedLog).noquote() << error->message;
        co_return;
    }
    if (self)
        storeImproveVelnaDictation(value);
}

QCoro::Task<> PrivacyAnalyticsService::updateVelnaDictation()
{
    QPointer<PrivacyAnalyticsService> self(this);
    // The callback delivers two arguments but CompletionAnswer holds one value, so they are
    // bundled.
    struct Status {
        int status = 0;
        std::optional<Platform::Error> error;
    };
    CompletionAnswer<Status> status;
    assistantSettingsConnection()->getDataSharingStatus(
        [completion = status.completion()](int value, std::optional<Platform::Error> error) {
            completion({value, std::move(error)});
        });
    QFuture<void> answered = status.finished();
    co_await answered;
    if (!status.answer())
        co_return;
    if (status.answer()->error) {
        qCCritical(lcSharedLog).noquote() << status.answer()->error->message;
        co_return;
    }
    if (!self)
        co_return;
    // Any status other than optedIn, including one that has not been decided, shows as off.
    storeImproveVelnaDictation(status.answer()->status == Platform::VoiceAssistantSettingsConnection::optedIn);
    // Enabled only after the value is known, so the user cannot act on the placeholder from
    // contentView(). When a profile manages the setting, the switch shows the value but stays
    // disabled.
    if (!isImproveVelnaDictationManaged())
        setImproveVelnaDictationEnabled(true);
}

// ---- setting 3: the accessibility setting ----------------------------------------------------

void PrivacyAnalyticsService::setImproveAssistiveVoiceFeatures(bool value)
{
    if (value == m_improveAssistiveVoiceFeatures)
        return;
    // Shown before the write, unlike the switches above; the write falls back to the stored value
    // if it fails.
    showImproveAssistiveVoiceFeatures(value);
    writeImproveAssistiveVoiceFeatures(value);
}

QCoro::Task<> PrivacyAnalyticsService::writeImproveAssistiveVoiceFeatures(bool value)
{
    QPointer<PrivacyAnalyticsService> self(this);
    // Counted before the first suspension, so a change notification that arrives during the write
    // already finds it.
    ++m_assistiveVoiceWrites;
    QFuture<bool> writing = m_queue.run([value] { return Platform::audioDonation().setEnabled(value); });
    const bool stored = co_await writing;
    if (!self)
        co_return;
    --m_assistiveVoiceWrites;
    if (stored) {
        // Updated even if later writes are still waiting, because one of them may fail and need
        // the latest stored value.
        m_storedImproveAssistiveVoiceFeatures = value;
        co_return;
    }
    qCCritical(lcSharedLog).noquote() << "improveAssistiveVoiceFeatures: the accessibility setting was not stored";
    // With another write still under way the switch already shows a newer choice, which must not
    // be overwritten. If two writes are pending and the first fails, the count is 1 and nothing
    // changes; if the second fails too, the count is 0 and the stored value is shown.
    if (m_assistiveVoiceWrites == 0)
        showImproveAssistiveVoiceFeatures(m_storedImproveAssistiveVoiceFeatures);
}

void PrivacyAnalyticsService::improveAssistiveVoiceFeaturesSettingChanged()
{
    // The stored copy is refreshed even during a write, so that a later rollback uses what the
    // platform reported last.
    m_storedImproveAssistiveVoiceFeatures = Platform::audioDonation().isEnabled();
    // Writes still under way end with their own announcements.
    if (m_assistiveVoiceWrites == 0)
        showImproveAssistiveVoiceFeatures(m_storedImproveAssistiveVoiceFeatures);
}

// ---- the page ---------------------------------------------------------------------------------

void PrivacyAnalyticsService::pageAppeared()
{
    refreshPage();
}

QCoro::Task<> PrivacyAnalyticsService::refreshPage()
{
    QPointer<PrivacyAnalyticsService> self(this);
    m_pageAppeared = true;
    // Raised before either read starts and lowered once after both, so the pair counts as one
    // pending read.
    beginPageRead();
    // Both reads start at once; the page has loaded when both answered.
    QCoro::Task<> velna = updateVelnaDictation();
    QCoro::Task<> nimbra = updateNimbraAnalytics();
    // Awaiting them in sequence does not delay the second; if it has already finished, its await
    // returns at once, and the total wait is that of the slower read.
    co_await velna;
    co_await nimbra;
    if (self)
        endPageRead();
}

void PrivacyAnalyticsService::beginPageRead()
{
    // Loaded is sampled before and after the count moves, so overlapping page reads do not signal
    // unless the result really flips.
    const bool wasLoaded = pageLoaded();
    ++m_pendingPageReads;
    if (wasLoaded != pageLoaded())
        emit pageLoadedChanged();
}

void PrivacyAnalyticsService::endPageRead()
{
    const bool wasLoaded = pageLoaded();
    // Must pair with one beginPageRead(); an unmatched call would leave the count wrong for later
    // page visits.
    --m_pendingPageReads;
    if (wasLoaded != pageLoaded())
        emit pageLoadedChanged();
}

QString PrivacyAnalyticsService::aboutButtonTitle() const
{
    // The platform's title is preferred, and the localized text is used when it has none for these
    // disclosures.
    return Platform::privacyDisclosure().linkButtonTitle(m_legalDisclosureIdentifiers).value_or(qtTrId("ANALYTICS_ABOUT_BUTTON"));
}

void PrivacyAnalyticsService::presentAboutDisclosures(QWindow* window) const
{
    // The disclosures are presented over a window, so without one the request is logged and
    // dropped.
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        return;
    }
    MainSettingsListModel::presentPrivacyDisclosure(window, m_legalDisclosureIdentifiers);
}

// ---- stored values ----------------------------------------------------------------------------

void PrivacyAnalyticsService::publish(bool& field, bool value, void (PrivacyAnalyticsService::*changed)())
{
    // The field is replaced before the signal goes out, so a slot that reads the property sees the
    // new value. An equal value is silent, which stops a property binding from being triggered
    // needlessly.
    if (std::exchange(field, value) != value)
        emit (this->*changed)();
}

// Storing here means the member only; the platform write belongs to setShareDovraAnalytics() and
// its coroutine.
void PrivacyAnalyticsService::storeShareDovraAnalytics(bool value)
{
    publish(m_shareDovraAnalytics, value, &PrivacyAnalyticsService::shareDovraAnalyticsChanged);
}

void PrivacyAnalyticsService::storeImproveVelnaDictation(bool value)
{
    publish(m_improveVelnaDictation, value, &PrivacyAnalyticsService::improveVelnaDictationChanged);
}

void PrivacyAnalyticsService::setImproveVelnaDictationEnabled(bool enabled)
{
    publish(m_improveVelnaDictationEnabled, enabled, &PrivacyAnalyticsService::improveVelnaDictationEnabledChanged);
}

void PrivacyAnalyticsService::showImproveAssistiveVoiceFeatures(bool value)
{
    // Compared before publish() replaces the member; afterwards the two would be equal and nothing
    // would be logged.
    if (value != m_improveAssistiveVoiceFeatures)
        qCInfo(lcSharedLog).noquote() << QStringLiteral("improveAssistiveVoiceFeatures: ") + QLatin1String(value ? "true" : "false");
    publish(m_improveAssistiveVoiceFeatures, value, &PrivacyAnalyticsService::improveAssistiveVoiceFeaturesChanged);
}

void PrivacyAnalyticsService::storeHexlumeOptIn(bool value)
{
    publish(m_hexlumeOptIn, value, &PrivacyAnalyticsService::hexlumeOptInChanged);
}

// Affects only whether the switch can be used; the opt-in value itself is kept and published
// separately.
void PrivacyAnalyticsService::setHexlumeOptInEnabled(bool enabled)
{
    publish(m_hexlumeOptInEnabled, enabled, &PrivacyAnalyticsService::hexlumeOptInEnabledChanged);
}

void PrivacyAnalyticsService::setPresentingNimbraAnalyticsErrorAlert(bool presenting)
{
    publish(m_isPresentingNimbraAnalyticsErrorAlert, presenting,
            &PrivacyAnalyticsService::isPresentingNimbraAnalyticsErrorAlertChanged);
}

void PrivacyAnalyticsService::setHideNimbraAnalytics(bool hide)
{
    publish(m_hideNimbraAnalytics, hide, &PrivacyAnalyticsService::hideNimbraAnalyticsChanged);
}

// Publishes the shown value without starting a write.
void PrivacyAnalyticsService::showNimbraAnalyticsEnabled(bool value)
{
    publish(m_nimbraAnalyticsEnabled, value, &PrivacyAnalyticsService::nimbraAnalyticsEnabledChanged);
}
