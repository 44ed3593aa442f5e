/*
 * Answers the ad-tracking questions from the state file, read anew each time, and makes
 * controllers for the transparency sheet. Both settings are written through change(), which stores
 * one key under the mutex and, after releasing it, posts the change on the distributed center. The
 * sheet's window comes from a registered function, so this code does not depend on the one that
 * draws it.
 */
#include "SimulatedAdTracking.h"

#include "SimulatedNotificationCenter.h"

#include <QWindow>

namespace Simulated {

const QString SimulatedAdTracking::kPersonalizedAdsKey = QStringLiteral("PersonalizedAds");
const QString SimulatedAdTracking::kSwitchStateKey = QStringLiteral("SwitchState");

namespace {

// In the order of SwitchState, as the index is cast both ways: "hidden" is found at 1 and becomes
// SwitchState(1), which is hidden. A new state needs its word here at the same position and a
// higher bound in switchStateOfWord().
const char* const kSwitchWords[] = {"shown", "hidden", "disabled"};

// The platform's windows of Qt Quick register the sheet's maker as the shared library loads
// (Windows/); a program built without them has none.
SimulatedAdTracking::SheetWindowMaker sheetWindowMaker = nullptr;

class TransparencySheetController final : public Platform::AdTransparencySheetController {
public:
    // The window may be null; the controller is still made, and sheetWindow() then returns null.
    // Otherwise the window lives as long as its controller.
    explicit TransparencySheetController(std::unique_ptr<QWindow> sheet) : m_sheet(std::move(sheet)) {}
    QWindow* sheetWindow() override { return m_sheet.get(); }

private:
    std::unique_ptr<QWindow> m_sheet;
};

} // namespace

SimulatedAdTracking::SimulatedAdTracking(const Machine& machine,
                                         std::shared_ptr<SimulatedNotificationCenter> distributedCenter)
    : m_file(machine.path(QStringLiteral("adtracking.plist"))), m_distributedCenter(std::move(distributedCenter))
{
}

SimulatedAdTracking::~SimulatedAdTracking() = default;

std::optional<SimulatedAdTracking::SwitchState> SimulatedAdTracking::switchStateOfWord(const QString& word)
{
    for (int i = 0; i < 3; ++i) {
        if (word == QLatin1String(kSwitchWords[i]))
            return SwitchState(i);
    }
    return std::nullopt;
}

SimulatedAdTracking::SwitchState SimulatedAdTracking::switchState() const
{
    const std::optional<QString> word = m_file.read().text(kSwitchStateKey);
    // A missing word and an unknown one both read as shown, so a mistyped entry leaves the switch
    // in place.
    return word ? switchStateOfWord(*word).value_or(SwitchState::shown) : SwitchState::shown;
}

bool SimulatedAdTracking::personalizedAds() const
{
    return m_file.read().boolean(kPersonalizedAdsKey).value_or(false);
}

bool SimulatedAdTracking::isPersonalizedAdsSwitchShown() const
{
    return switchState() != SwitchState::hidden;
}

bool SimulatedAdTracking::isPersonalizedAdsSwitchUsable() const
{
    // Stricter than isPersonalizedAdsSwitchShown(): with "disabled" stored, that one is true and
    // this one false.
    return switchState() == SwitchState::shown;
}

bool SimulatedAdTracking::setPersonalizedAds(bool enabled)
{
    // Both texts are dropped here: the caller learns whether the value was stored, but not that an
    // announcement failed.
    QString error;
    QString unannounced;
    return setPersonalizedAds(enabled, &error, &unannounced);
}

bool SimulatedAdTracking::setPersonalizedAds(bool enabled, QString* error, QString* unannounced)
{
    return change(kPersonalizedAdsKey, enabled, error, unannounced);
}

bool SimulatedAdTracking::setSwitchState(SwitchState state, QString* error, QString* unannounced)
{
    return change(kSwitchStateKey, QString::fromLatin1(kSwitchWords[int(state)]), error, unannounced);
}

bool SimulatedAdTracking::change(const QString& key, const QVariant& value, QString* error, QString* unannounced)
{
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        // The exchange clears the request as it is read, so exactly one write is refused, and that
        // one is not counted in m_writes.
        if (m_failNextWrite.exchange(false)) {
            *error = QStringLiteral("cannot write %1 now").arg(m_file.path());
            return false;
        }
        const std::optional<QString> failure = m_file.update([&](QVariantMap& values) {
            // A missing key gives an invalid QVariant, which differs from false. Turning the ads
            // off for the first time is thus a change and is announced, although personalizedAds()
            // read off before.
            changed = values.value(key) != value;
            values.insert(key, value);
            return changed;
        });
        if (failure) {
            *error = *failure;
            return false;
        }
        // Counts successful updates, also those that found the value already set.
        ++m_writes;
    }
    // A change that was stored stays, announced or not.
    if (changed)
        m_distributedCenter->post(QString::fromLatin1(personalizedAdsChangedNotification), {},
                                  Platform::NotificationCenter::deliverImmediately, unannounced);
    // True even when the post failed; then only *unannounced tells.
    return true;
}

std::unique_ptr<Platform::AdTransparencySheetController> SimulatedAdTracking::makeTransparencySheetController()
{
    ++m_controllersMade;
    return std::make_unique<TransparencySheetController>(m_sheetAvailable && sheetWindowMaker ? sheetWindowMaker()
                                                                                             : nullptr);
}

void SimulatedAdTracking::setSheetWindowMaker(SheetWindowMaker maker)
{
    sheetWindowMaker = maker;
}

} // namespace Simulated
