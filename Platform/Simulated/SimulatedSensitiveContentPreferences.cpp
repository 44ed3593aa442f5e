/*
 * Reads three Booleans from the state file afresh on each call and writes them through setValue(),
 * which posts on the system center only when a value changed. The observer installed in the
 * constructor turns that post into a local post and changed(). The page's switch takes a longer
 * path: the requested value is held in memory, written on a one-thread pool, and the outcome is
 * queued back to the object's own thread. The members that track it have no lock, so the page must
 * call from that thread.
 */
#include "SimulatedSensitiveContentPreferences.h"

#include "SimulatedNotificationCenter.h"

namespace Simulated {

const QString SimulatedSensitiveContentPreferences::kFeatureEnabledKey = QStringLiteral("FeatureEnabled");
const QString SimulatedSensitiveContentPreferences::kRowEnabledKey = QStringLiteral("RowEnabled");
const QString SimulatedSensitiveContentPreferences::kEnabledKey = QStringLiteral("Enabled");

SimulatedSensitiveContentPreferences::SimulatedSensitiveContentPreferences(
    const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter,
    std::shared_ptr<SimulatedNotificationCenter> localCenter)
    : m_file(machine.path(QStringLiteral("sensitivecontent.plist")))
    , m_systemCenter(std::move(systemCenter))
    , m_localCenter(std::move(localCenter))
{
    // With one thread the writes run in the order the page asked for them, so the last toggle is
    // the one left in the file.
    m_pageWrites.setMaxThreadCount(1);
    const QString name = QString::fromLatin1(effectiveStoreChangedNotification);
    // The registration ends with this object (its context).
    m_systemCenter->addObserver(name, this, [this](const QString& posted, const QVariantMap&) {
        m_localCenter->post(posted);
        emit changed();
    });
}

SimulatedSensitiveContentPreferences::~SimulatedSensitiveContentPreferences() = default;

bool SimulatedSensitiveContentPreferences::featureEnabled() const
{
    return m_file.read().boolean(kFeatureEnabledKey).value_or(false);
}

bool SimulatedSensitiveContentPreferences::rowEnabled() const
{
    return m_file.read().boolean(kRowEnabledKey).value_or(true);
}

bool SimulatedSensitiveContentPreferences::enabled() const
{
    return m_file.read().boolean(kEnabledKey).value_or(false);
}

QString SimulatedSensitiveContentPreferences::enabledLabel() const
{
    return enabled() ? QStringLiteral("On") : QStringLiteral("Off");
}

QString SimulatedSensitiveContentPreferences::rowIconIdentifier() const
{
    return QStringLiteral("com.orvane.graphic-icon.sensitive-content");
}

QString SimulatedSensitiveContentPreferences::mainFooterText() const
{
    return QStringLiteral("Sensitive Content Warning is managed by the content restrictions of this Dovra.");
}

bool SimulatedSensitiveContentPreferences::setValue(const QString& key, bool value, QString* error, QString* unannounced)
{
    // Carried out of the locked block so that the post comes after the release: the mutex is not
    // recursive, and an observer calling setValue() on the same thread would deadlock.
    bool changed = false;
    {
        QMutexLocker lock(&m_writeMutex);
        const std::optional<QString> failure = m_file.update([&](QVariantMap& values) {
            // A missing key gives an invalid QVariant, which differs from QVariant(false): storing
            // false for the first time counts as a change.
            changed = values.value(key) != QVariant(value);
            values.insert(key, value);
            return changed;
        });
        if (!succeeded(failure, error))
            return false;
    }
    // A change that was stored stays, announced or not.
    if (changed)
        m_systemCenter->post(QString::fromLatin1(effectiveStoreChangedNotification), {}, 0, unannounced);
    return true;
}

bool SimulatedSensitiveContentPreferences::shownEnabled() const
{
    // value_or() evaluates its argument first, so the file is read even while a requested value
    // hides the result.
    return m_requested.value_or(enabled());
}

void SimulatedSensitiveContentPreferences::setEnabledFromPage(bool enabled)
{
    // Toggling on and then off quickly gives changes 1 and 2. When 1 ends it no longer equals the
    // counter, so the switch keeps showing off; only the end of 2 clears the request.
    const quint64 change = ++m_pageChanges;
    m_requested = enabled;
    emit changed();
    m_pageWrites.start([this, enabled, change] {
        QString error;
        QString unannounced;
        const bool stored = setValue(kEnabledKey, enabled, &error, &unannounced);
        if (!unannounced.isEmpty())
            qCWarning(lcMachineState).noquote() << unannounced;
        // Dropped, with the object, when it goes first.
        QMetaObject::invokeMethod(
            this,
            [this, change, stored, error] {
                if (!stored) {
                    qCWarning(lcMachineState).noquote() << error;
                    m_writeFailure = error;
                    emit writeFailureChanged();
                }
                // The switch shows what was stored once the last change has ended.
                if (change == m_pageChanges)
                    m_requested.reset();
                // Comes after the reset, so that a page reading the switch again after a failed
                // last write gets the stored value.
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

void SimulatedSensitiveContentPreferences::dismissWriteFailure()
{
    if (m_writeFailure.isEmpty())
        return;
    m_writeFailure.clear();
    emit writeFailureChanged();
}

} // namespace Simulated
