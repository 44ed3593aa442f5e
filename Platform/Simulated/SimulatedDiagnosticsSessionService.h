#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/DiagnosticsSessionService.h"

#include <QMutex>

#include <memory>

namespace Simulated {

class SimulatedActionLog;
class SimulatedIconService;

// The diagnostics session in diagnosticssession.plist: "SessionStatus" and
// "EnhancedLoggingStatus" (integers; missing means 0). Status requests answer on the global
// thread pool. Opening the session's application and restarting into diagnostics mode are
// recorded in the action log, never carried out.
class SENTIVA_SIMULATED_EXPORT SimulatedDiagnosticsSessionService final : public Platform::DiagnosticsSessionService {
public:
    static const QString kSessionStatusKey;
    static const QString kEnhancedLoggingStatusKey;

    SimulatedDiagnosticsSessionService(const Machine& machine, std::shared_ptr<SimulatedActionLog> actions,
                                       std::shared_ptr<SimulatedIconService> icons);

    void requestSessionStatus(StatusCompletion completion) override;
    int enhancedLoggingStatus() const override;
    void openApplication(int sessionStatus) override;
    void restartIntoDiagnosticsMode() override;
    QImage diagnosticsModeIcon(int size) const override;

    // What the diagnostics daemon does: records the session's state. Returns why it could not.
    std::optional<QString> setState(int sessionStatus, int enhancedLoggingStatus);

    // Test control: the next status request answers with an error (and status 0).
    void failNextRequest();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<SimulatedActionLog> m_actions;
    std::shared_ptr<SimulatedIconService> m_icons;
};

} // namespace Simulated
