#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/CloudIdentity.h"

namespace Simulated {

// The cloud identity service as cloudidentity.plist says it answers: `Mode` "ok" (the default:
// sets are made and have an identity), "none" (a set is asked for and nothing is made, without an
// error) or "error" (the service refuses, domain "CloudIdentity" -7001).
class SENTIVA_SIMULATED_EXPORT SimulatedCloudIdentity final : public Platform::CloudIdentity {
public:
    enum class Mode { ok, none, error };
    static constexpr int kRefused = -7001;

    explicit SimulatedCloudIdentity(const Machine& machine)
        : m_file(machine.path(QStringLiteral("cloudidentity.plist")))
    {
    }

    std::optional<IdentitySet> createIdentitySet(const QString& personID, std::optional<Platform::Error>* error) override;
    std::optional<QString> currentIdentity(const IdentitySet& set, const QString& service, Platform::Error* error) override;

    Mode mode() const;
    bool setMode(Mode mode, QString* error);
    static std::optional<Mode> modeNamed(const QString& name);

private:
    StateFile m_file;
};

} // namespace Simulated
