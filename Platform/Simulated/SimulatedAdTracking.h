#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AdTracking.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <optional>

class QWindow;

namespace Simulated {

class SimulatedNotificationCenter;

// The user's ad-tracking settings in adtracking.plist: "PersonalizedAds" (missing means off) and
// "SwitchState", how the settings offer the personalized-ads switch: "shown" (the default),
// "hidden" or "disabled" (shown, not usable). Every change posts
// PersonalizedAdsPreferenceDidChange on the distributed center. The ad-transparency sheet is a
// window of the platform's own, drawn with the look (Windows/AdTransparencySheet), that closes
// with its Done button.
class SENTIVA_SIMULATED_EXPORT SimulatedAdTracking final : public Platform::AdTracking {
public:
    enum class SwitchState { shown, hidden, disabled };
    static const QString kPersonalizedAdsKey;  // "PersonalizedAds"
    static const QString kSwitchStateKey;      // "SwitchState"

    SimulatedAdTracking(const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> distributedCenter);
    ~SimulatedAdTracking() override;

    bool personalizedAds() const override;
    bool setPersonalizedAds(bool enabled) override;
    bool isPersonalizedAdsSwitchShown() const override;
    bool isPersonalizedAdsSwitchUsable() const override;
    std::unique_ptr<Platform::AdTransparencySheetController> makeTransparencySheetController() override;

    // What the machine's own tools do: false with the reason when the settings cannot be read or
    // written. A change that was stored but could not be announced sets *unannounced.
    bool setPersonalizedAds(bool enabled, QString* error, QString* unannounced);
    bool setSwitchState(SwitchState state, QString* error, QString* unannounced);
    static std::optional<SwitchState> switchStateOfWord(const QString& word);

    // What makes the sheet's window (none when it cannot be made). The platform's windows of Qt
    // Quick set it as the shared library loads, so that a program linked without them (dovractl)
    // needs no Qt Quick; there, controllers have no sheet window. GUI thread.
    using SheetWindowMaker = std::unique_ptr<QWindow> (*)();
    static void setSheetWindowMaker(SheetWindowMaker maker);

    // Test controls: the next write is refused; controllers made from now on have no sheet
    // window (or have one again); how many controllers were made; how many writes were asked for.
    void failNextWrite() { m_failNextWrite = true; }
    void setSheetAvailable(bool available) { m_sheetAvailable = available; }
    int controllersMade() const { return m_controllersMade; }
    int writeCount() const { return m_writes; }

private:
    SwitchState switchState() const;
    bool change(const QString& key, const QVariant& value, QString* error, QString* unannounced);

    StateFile m_file;
    std::shared_ptr<SimulatedNotificationCenter> m_distributedCenter;
    QMutex m_mutex;
    std::atomic<bool> m_failNextWrite = false;
    std::atomic<bool> m_sheetAvailable = true;
    std::atomic<int> m_controllersMade = 0;
    std::atomic<int> m_writes = 0;
};

} // namespace Simulated
