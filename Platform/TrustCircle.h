#pragma once

#include "PlatformError.h"

#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// A handle of the user's trust circle: the devices the user trusts with their cloud secrets.
// Every call asks the trust daemon: call them off the GUI thread.
//
// Errors (domain "TrustCircle"):
//   -1 the trust daemon cannot answer (its state cannot be read)
class TrustCircleHandle {
public:
    static constexpr auto errorDomain = "TrustCircle";
    enum ErrorCode { unavailable = -1 };

    virtual ~TrustCircleHandle() = default;
    // Whether the user's cloud password-store (Secrelle) sync is on; none with the error.
    virtual std::optional<bool> isSecrelleSyncEnabled(Error* error) const = 0;
    // How many devices the trust circle trusts; none with the error.
    virtual std::optional<int> totalTrustedPeers(Error* error) const = 0;
    // Whether the view (a kind of secret the circle shares) is syncing; none with the error.
    virtual std::optional<bool> isViewSyncing(const QString& view, Error* error) const = 0;
    // The view of the secrets that let a trusted device unlock this computer.
    static inline const QString kContinuityUnlockView = QStringLiteral("ContinuityUnlock");
};

class TrustCircle {
public:
    virtual ~TrustCircle() = default;
    // A handle with the default configuration context.
    virtual std::shared_ptr<TrustCircleHandle> create() = 0;
};

} // namespace Platform
