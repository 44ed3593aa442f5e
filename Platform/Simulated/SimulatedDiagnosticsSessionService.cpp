/*
 * Answers questions about a diagnostics session from a property list and turns the actions that
 * would leave the process into action-log entries. A status request reads the file on a pool
 * thread and hands the result to its completion, while the enhanced-logging status is read in the
 * calling thread. The file and the one-shot failure flag sit in one shared block under one mutex,
 * which requests, setState() and the test control all take.
 */
#include "SimulatedDiagnosticsSessionService.h"

#include "SimulatedActionLog.h"
#include "SimulatedIconService.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

const QString SimulatedDiagnosticsSessionService::kSessionStatusKey = QStringLiteral("SessionStatus");
const QString SimulatedDiagnosticsSessionService::kEnhancedLoggingStatusKey = QStringLiteral("EnhancedLoggingStatus");

// Held by shared_ptr and captured by each pool task, so a request still running when the service
// is destroyed keeps the file, the mutex and the flag alive.
struct SimulatedDiagnosticsSessionService::Shared {
    explicit Shared(QString path) : file(std::move(path)) {}
    StateFile file;
    mutable QMutex mutex;
    bool failNextRequest = false;
};

SimulatedDiagnosticsSessionService::SimulatedDiagnosticsSessionService(const Machine& machine,
                                                                       std::shared_ptr<SimulatedActionLog> actions,
                                                                       std::shared_ptr<SimulatedIconService> icons)
    : m_shared(std::make_shared<Shared>(machine.path(QStringLiteral("diagnosticssession.plist"))))
    , m_actions(std::move(actions))
    , m_icons(std::move(icons))
{
}

void SimulatedDiagnosticsSessionService::requestSessionStatus(StatusCompletion completion)
{
    (void)QtConcurrent::run([shared = m_shared, completion = std::move(completion)] {
        const auto error = [](const QString& message) {
            return Platform::Error{QStringLiteral("DiagnosticsSession"), -1, message};
        };
        StateFile::Contents contents;
        {
            // The lock covers only the flag and the read. QMutex is not recursive, so calling the
            // completion under it would deadlock as soon as the completion called back into this
            // service.
            QMutexLocker lock(&shared->mutex);
            // The exchange clears the flag while reading it, so one failNextRequest() spoils one
            // request even when several run at once.
            if (std::exchange(shared->failNextRequest, false)) {
                lock.unlock();
                completion(unknown, error(QStringLiteral("The diagnostics daemon did not answer.")));
                return;
            }
            contents = shared->file.read();
        }
        if (contents.error) {
            completion(unknown, error(*contents.error));
            return;
        }
        completion(int(contents.integer(kSessionStatusKey).value_or(0)), std::nullopt);
    });
}

int SimulatedDiagnosticsSessionService::enhancedLoggingStatus() const
{
    // Waits for a pool request that is reading at this moment, since both use the same mutex.
    QMutexLocker lock(&m_shared->mutex);
    return int(m_shared->file.read().integer(kEnhancedLoggingStatusKey).value_or(0));
}

void SimulatedDiagnosticsSessionService::openApplication(int sessionStatus)
{
    m_actions->record(QStringLiteral("open diagnostics application for session status %1").arg(sessionStatus));
}

void SimulatedDiagnosticsSessionService::restartIntoDiagnosticsMode()
{
    m_actions->record(QStringLiteral("restart into diagnostics mode"));
}

QImage SimulatedDiagnosticsSessionService::diagnosticsModeIcon(int size) const
{
    return m_icons->iconForContentType(QStringLiteral("com.orvane.graphic-icon.diagnostics"), size);
}

std::optional<QString> SimulatedDiagnosticsSessionService::setState(int sessionStatus, int enhancedLoggingStatus)
{
    QMutexLocker lock(&m_shared->mutex);
    // Both values go into one update, so a reader does not find the new session status beside the
    // old logging status.
    return m_shared->file.update([&](QVariantMap& values) {
        values.insert(kSessionStatusKey, qint64(sessionStatus));
        values.insert(kEnhancedLoggingStatusKey, qint64(enhancedLoggingStatus));
        return true;
    });
}

void SimulatedDiagnosticsSessionService::failNextRequest()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failNextRequest = true;
}

} // namespace Simulated
