#pragma once

#include <memory>

class QWindow;

namespace Platform {

// The platform's sheet that explains which ads the user is shown and why.
class AdTransparencySheetController {
public:
    virtual ~AdTransparencySheetController() = default;
    // The sheet's window; none when the platform cannot show the sheet now. The window belongs
    // to the controller and lives on the GUI thread.
    virtual QWindow* sheetWindow() = 0;
};

// The user's ad-tracking settings. Every change, from any process, is announced on the
// distributed center as personalizedAdsChangedNotification.
class AdTracking {
public:
    static constexpr auto personalizedAdsChangedNotification = "PersonalizedAdsPreferenceDidChange";

    virtual ~AdTracking() = default;

    virtual bool personalizedAds() const = 0;
    // False when the value could not be stored.
    virtual bool setPersonalizedAds(bool enabled) = 0;
    // Whether the personalized-ads switch is to be shown at all, and whether it may be used.
    virtual bool isPersonalizedAdsSwitchShown() const = 0;
    virtual bool isPersonalizedAdsSwitchUsable() const = 0;

    // A new controller of the ad-transparency sheet. GUI thread.
    virtual std::unique_ptr<AdTransparencySheetController> makeTransparencySheetController() = 0;
};

} // namespace Platform
