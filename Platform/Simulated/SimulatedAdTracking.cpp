#include "SimulatedAdTracking.h"

#include "SimulatedNotificationCenter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

namespace Simulated {

const QString SimulatedAdTracking::kPersonalizedAdsKey = QStringLiteral("PersonalizedAds");
const QString SimulatedAdTracking::kSwitchStateKey = QStringLiteral("SwitchState");

namespace {

const char* const kSwitchWords[] = {"shown", "hidden", "disabled"};

// The ad-transparency sheet: what the ads shown to the user are based on.
class TransparencySheet final : public QRasterWindow {
public:
    TransparencySheet()
    {
        setObjectName(QStringLiteral("AdTransparencySheet"));
        setTitle(QStringLiteral("Ad Information"));
        resize(420, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area(QPoint(0, 0), size());
        painter.fillRect(area, Qt::white);
        painter.drawText(area.adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Ads you see are based on the information the platform's advertising uses "
                                        "about this device and your account.\n\nClick or press a key to close."));
    }
    void mouseReleaseEvent(QMouseEvent*) override { close(); }
    void keyPressEvent(QKeyEvent*) override { close(); }
};

class TransparencySheetController final : public Platform::AdTransparencySheetController {
public:
    explicit TransparencySheetController(bool available)
    {
        if (available)
            m_sheet = std::make_unique<TransparencySheet>();
    }
    QWindow* sheetWindow() override { return m_sheet.get(); }

private:
    std::unique_ptr<TransparencySheet> m_sheet;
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
    return switchState() == SwitchState::shown;
}

bool SimulatedAdTracking::setPersonalizedAds(bool enabled)
{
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
        if (m_failNextWrite.exchange(false)) {
            *error = QStringLiteral("cannot write %1 now").arg(m_file.path());
            return false;
        }
        const std::optional<QString> failure = m_file.update([&](QVariantMap& values) {
            changed = values.value(key) != value;
            values.insert(key, value);
            return changed;
        });
        if (failure) {
            *error = *failure;
            return false;
        }
        ++m_writes;
    }
    // A change that was stored stays, announced or not.
    if (changed)
        m_distributedCenter->post(QString::fromLatin1(personalizedAdsChangedNotification), {},
                                  Platform::NotificationCenter::deliverImmediately, unannounced);
    return true;
}

std::unique_ptr<Platform::AdTransparencySheetController> SimulatedAdTracking::makeTransparencySheetController()
{
    ++m_controllersMade;
    return std::make_unique<TransparencySheetController>(m_sheetAvailable);
}

} // namespace Simulated
