#include "DiagnosticsSession.h"

#include "Support/CompletionAnswer.h"
#include "Support/Logging.h"
#include "Platform/DiagnosticsSessionService.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace {
//% "Diagnostics"
[[maybe_unused]] const char* const kTitle = QT_TRID_NOOP("DIAGNOSTICS");
//% "Review…"
[[maybe_unused]] const char* const kAvailableButton = QT_TRID_NOOP("ENHANCED_LOGGING_AVAILABLE_BUTTON");
//% "Enhanced logging is available to help diagnose a problem with this computer."
[[maybe_unused]] const char* const kAvailableFootnote = QT_TRID_NOOP("ENHANCED_LOGGING_AVAILABLE_FOOTNOTE");
//% "Manage…"
[[maybe_unused]] const char* const kActiveButton = QT_TRID_NOOP("ENHANCED_LOGGING_ACTIVE_BUTTON");
//% "Enhanced logging is on. This computer keeps more detailed records until you turn it off."
[[maybe_unused]] const char* const kActiveFootnote = QT_TRID_NOOP("ENHANCED_LOGGING_ACTIVE_FOOTNOTE");
//% "Review…"
[[maybe_unused]] const char* const kReviewButton = QT_TRID_NOOP("ENHANCED_LOGGING_REVIEW_BUTTON");
//% "Enhanced logging has finished. Review the records before they are shared."
[[maybe_unused]] const char* const kReviewFootnote = QT_TRID_NOOP("ENHANCED_LOGGING_REVIEW_FOOTNOTE");
//% "Restart…"
[[maybe_unused]] const char* const kModeButton = QT_TRID_NOOP("DIAGNOSTICS_MODE_BUTTON");
//% "Restart this computer in diagnostics mode to collect the requested information."
[[maybe_unused]] const char* const kModeFootnote = QT_TRID_NOOP("DIAGNOSTICS_MODE_FOOTNOTE");
//% "Restart in diagnostics mode?"
[[maybe_unused]] const char* const kAlertTitle = QT_TRID_NOOP("DIAGNOSTICS_MODE_ALERT_TITLE");
//% "Your computer restarts and collects diagnostics information. Save your work first."
[[maybe_unused]] const char* const kAlertMessage = QT_TRID_NOOP("DIAGNOSTICS_MODE_ALERT_MESSAGE");
//% "Restart"
[[maybe_unused]] const char* const kRestart = QT_TRID_NOOP("RESTART");

using Service = Platform::DiagnosticsSessionService;
} // namespace

DiagnosticsSession::DiagnosticsSession(QObject* parent) : QObject(parent)
{
    askSessionStatus();
}

QCoro::Task<> DiagnosticsSession::askSessionStatus()
{
    QPointer<DiagnosticsSession> self(this);
    CompletionAnswer<int> status;
    // The error of the answer says nothing more: the status it carries is shown.
    Platform::diagnosticsSession().requestSessionStatus(
        [completion = status.completion()](int sessionStatus, std::optional<Platform::Error>) { completion(sessionStatus); });
    // Awaited as a named future: a temporary with a destructor inside an awaited expression is
    // destroyed twice by this compiler.
    QFuture<void> answered = status.finished();
    co_await answered;
    if (!self || !status.answer())
        co_return;
    m_sessionStatus = *status.answer();
    m_enhancedLoggingStatus = Platform::diagnosticsSession().enhancedLoggingStatus();
    m_answered = true;
    emit statusChanged();
}

QString DiagnosticsSession::keyStem() const
{
    switch (m_sessionStatus) {
    case Service::enhancedLoggingAvailable:
        return QStringLiteral("ENHANCED_LOGGING_AVAILABLE");
    case Service::diagnosticsMode:
        return QStringLiteral("DIAGNOSTICS_MODE");
    case Service::activeEnhancedLogging:
        if (m_enhancedLoggingStatus == Service::enrolled)
            return QStringLiteral("ENHANCED_LOGGING_ACTIVE");
        if (m_enhancedLoggingStatus == Service::readyForReview)
            return QStringLiteral("ENHANCED_LOGGING_REVIEW");
        return {};
    default:
        return {};
    }
}

bool DiagnosticsSession::isDiagnosticsSectionVisible() const
{
    if (m_sessionStatus == Service::activeEnhancedLogging && m_enhancedLoggingStatus == Service::unenrolled)
        qCCritical(lcSystem).noquote() << "sessionStatus is activeEnhancedLogging but enhancedLoggingStatus is unenrolled";
    return !keyStem().isEmpty();
}

QString DiagnosticsSession::diagnosticsButtonKey() const
{
    const QString stem = keyStem();
    return stem.isEmpty() ? stem : stem + QStringLiteral("_BUTTON");
}

QString DiagnosticsSession::diagnosticsFootnoteKey() const
{
    const QString stem = keyStem();
    return stem.isEmpty() ? stem : stem + QStringLiteral("_FOOTNOTE");
}

QString DiagnosticsSession::diagnosticsModeIconUrl() const
{
    return Platform::diagnosticsSession().diagnosticsModeIcon(64).isNull() ? QString()
                                                                           : QStringLiteral("image://diagnosticsmode/icon");
}

bool DiagnosticsSession::pressButton()
{
    switch (m_sessionStatus) {
    case Service::enhancedLoggingAvailable:
    case Service::activeEnhancedLogging:
        Platform::diagnosticsSession().openApplication(m_sessionStatus);
        return false;
    case Service::diagnosticsMode:
        return true;
    default:
        return false;
    }
}

void DiagnosticsSession::restartIntoDiagnosticsMode()
{
    Platform::diagnosticsSession().restartIntoDiagnosticsMode();
}
