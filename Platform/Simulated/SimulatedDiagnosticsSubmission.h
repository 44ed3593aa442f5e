#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/DiagnosticsSubmission.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace Simulated {

class SimulatedDefaults;

// The diagnostics-submission settings, kept as machine-wide preferences in the domain
// "com.orvane.SubmitDiagInfo" ("AutoSubmit", "AppDeveloperSubmit"; missing means off), where a
// configuration profile may force them. The writer stores them for an administrator and refuses
// a forced key.
class SENTIVA_SIMULATED_EXPORT SimulatedDiagnosticsSubmission final : public Platform::DiagnosticsSubmission,
                                             public Platform::DiagnosticsPreferenceWriter {
public:
    static const QString kDomain;
    static const QString kAutoSubmitKey;
    static const QString kAppDeveloperSubmitKey;

    explicit SimulatedDiagnosticsSubmission(std::shared_ptr<SimulatedDefaults> defaults);

    bool autoSubmitEnabled() const override;
    bool appDeveloperSubmissionEnabled() const override;
    std::optional<Platform::Error> setAutoSubmit(bool enabled, const Platform::Authorization& authorization) override;
    std::optional<Platform::Error> setAppDeveloperSubmission(bool enabled,
                                                             const Platform::Authorization& authorization) override;

    // What the platform's own tools do, as the system: store a value (a forced one stays in
    // force). False, with the reason, when it cannot be stored, or when the forced values cannot
    // be read: a key a profile may force is never written blind.
    bool store(const QString& key, bool enabled, QString* error = nullptr);

    // Test controls: the next write through the writer fails; how many it stored.
    void failNextWrite();
    int writeCount() const;

private:
    std::optional<Platform::Error> write(const QString& key, bool enabled, const Platform::Authorization& authorization);

    std::shared_ptr<SimulatedDefaults> m_defaults;
    mutable QMutex m_mutex;
    bool m_failNextWrite = false;
    int m_writes = 0;
};

} // namespace Simulated
