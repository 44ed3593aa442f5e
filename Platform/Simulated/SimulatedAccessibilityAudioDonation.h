#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AccessibilityAudioDonation.h"

#include <QMutex>
#include <QObject>

#include <memory>

namespace Simulated {

class SimulatedNotificationCenter;

// The audio-donation setting in accessibility.plist ("AudioDonation", missing means off). A
// write that changes it posts the change notification on the machine-wide system center; the
// setting passes every such post, from this process or another, on to the in-process center.
class SENTIVA_SIMULATED_EXPORT SimulatedAccessibilityAudioDonation final : public Platform::AccessibilityAudioDonation {
public:
    static const QString kAudioDonationKey;

    SimulatedAccessibilityAudioDonation(const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter,
                                        std::shared_ptr<SimulatedNotificationCenter> localCenter);
    ~SimulatedAccessibilityAudioDonation() override;

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override { return setEnabled(enabled, nullptr); }
    // The same, with why it could not be stored.
    bool setEnabled(bool enabled, QString* error);
    const QString& stateFile() const { return m_file.path(); }

    // Test controls: writes of an unchanged value announce it too; how many writes were stored.
    void setNotifiesUnchangedWrites(bool notifies);
    int writeCount() const;

private:
    StateFile m_file;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    std::shared_ptr<SimulatedNotificationCenter> m_localCenter;
    std::unique_ptr<QObject> m_context;  // the relay's registration ends with the setting
    mutable QMutex m_mutex;
    bool m_notifiesUnchangedWrites = false;
    int m_writes = 0;
};

} // namespace Simulated
