#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "SimulatedCallControls.h"
#include "StateFile.h"
#include "Platform/TrustCircle.h"

#include <memory>

namespace Simulated {

// The user's trust circle in trust.plist: { "SecrelleSync": bool, "TrustedPeers": integer,
// "SyncingViews": [ view, … ] }.
// Missing values are off and none. A file that cannot be read makes every call fail (unavailable).
class SENTIVA_SIMULATED_EXPORT SimulatedTrustCircle final : public Platform::TrustCircle,
                                   public std::enable_shared_from_this<SimulatedTrustCircle> {
public:
    enum class Call { secrelleSync, trustedPeers, viewSyncing };

    explicit SimulatedTrustCircle(const Machine& machine);

    std::shared_ptr<Platform::TrustCircleHandle> create() override;

    // What the trust daemon records.
    bool setSecrelleSyncEnabled(bool enabled, QString* error);
    bool setTrustedPeers(int count, QString* error);
    bool setViewSyncing(const QString& view, bool syncing, QString* error);
    // The number of trusted peers, 0 when none is recorded; none, with the reason, when the
    // file cannot be read.
    std::optional<int> trustedPeers(QString* error) const;

    // Test controls: fail the next call of a kind.
    SimulatedCallControls<Call>& controls() { return m_controls; }

    static const QString kSecrelleSyncKey;
    static const QString kTrustedPeersKey;
    static const QString kSyncingViewsKey;

private:
    friend class SimulatedTrustCircleHandle;
    StateFile m_file;
    SimulatedCallControls<Call> m_controls;
};

} // namespace Simulated
