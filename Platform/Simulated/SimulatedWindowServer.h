#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/WindowServer.h"
#include "StateFile.h"

#include <QMutex>
#include <QWaitCondition>

namespace Simulated {

// The window server's privacy-indicator settings, kept in the machine's windowserver.plist:
// "PrivacyIndicatorSuppressionAllowed" (integer) and "SuppressPrivacyIndicatorOnExternalDisplays"
// (Boolean). Missing values are not allowed and not suppressed.
class SENTIVA_SIMULATED_EXPORT SimulatedWindowServer final : public Platform::WindowServer {
public:
    static const QString kSuppressionAllowedKey;
    static const QString kSuppressKey;

    explicit SimulatedWindowServer(const Machine& machine);

    int privacyIndicatorSuppressionAllowed() const override;
    bool suppressPrivacyIndicatorOnExternalDisplays() const override;
    bool setSuppressPrivacyIndicatorOnExternalDisplays(bool suppress) override;

    // ---- what the machine's own tools do ------------------------------------------------
    bool setSuppressionAllowed(bool allowed, QString* error = nullptr);
    // The flag as the machine's tools set it (the same store as the pane's write).
    bool setSuppressed(bool suppress, QString* error = nullptr);

    // ---- test controls ------------------------------------------------------------------
    // The next write answers that it was taken, and changes nothing.
    void ignoreNextWrite();
    // The next write waits, on the thread that made it, until released (or the platform goes);
    // later writes pass. heldWriteWaiting(): whether it waits now; writesStored(): how many
    // writes have been made since the server was made.
    void holdNextWrite();
    void releaseHeldWrite();
    bool heldWriteWaiting() const;
    int writesStored() const;

private:
    StateFile::Contents read() const;
    bool store(const QString& key, const QVariant& value, QString* error);

    StateFile m_file;
    mutable QMutex m_mutex;
    bool m_ignoreNextWrite = false;
    QWaitCondition m_released;
    bool m_holdNext = false;
    bool m_holding = false;
    bool m_waiting = false;
    int m_stored = 0;
};

} // namespace Simulated
