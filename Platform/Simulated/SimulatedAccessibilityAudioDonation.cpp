/*
 * Keeps one switch in a state file and links two notification centers. A write goes to the file
 * under the mutex, then is announced on the system center; the relay set up in the constructor
 * hears that post and repeats it on the local center. The local center is therefore never posted
 * to directly by a write.
 */
#include "SimulatedAccessibilityAudioDonation.h"
#include "StoredValue.h"

#include "SimulatedNotificationCenter.h"

namespace Simulated {

const QString SimulatedAccessibilityAudioDonation::kAudioDonationKey = QStringLiteral("AudioDonation");

SimulatedAccessibilityAudioDonation::SimulatedAccessibilityAudioDonation(
    const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter,
    std::shared_ptr<SimulatedNotificationCenter> localCenter)
    : m_file(machine.path(QStringLiteral("accessibility.plist")))
    , m_systemCenter(std::move(systemCenter))
    , m_localCenter(std::move(localCenter))
    , m_context(std::make_unique<QObject>())
{
    const QString name = QString::fromLatin1(changedNotification);
    // The relay holds the local center itself and not this object, so it uses no member of the
    // setting when it runs.
    m_systemCenter->addObserver(name, m_context.get(), [local = m_localCenter](const QString& posted, const QVariantMap&) {
        local->post(posted);
    });
}

SimulatedAccessibilityAudioDonation::~SimulatedAccessibilityAudioDonation() = default;

bool SimulatedAccessibilityAudioDonation::isEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read().boolean(kAudioDonationKey).value_or(false);
}

bool SimulatedAccessibilityAudioDonation::setEnabled(bool enabled, QString* error)
{
    bool announce = false;
    {
        QMutexLocker lock(&m_mutex);
        bool changed = false;
        const bool written = m_file.updateOrWarn([&](QVariantMap& values) {
            // Compared with the values being updated, not with an earlier read. A missing entry
            // counts as off: storing off there is no change.
            changed = StoredValue::boolean(values.value(kAudioDonationKey), false, m_file.path(), kAudioDonationKey) != enabled;
            values.insert(kAudioDonationKey, enabled);
            return true;
        }, error);
        if (!written)
            return false;
        ++m_writes;
        announce = changed || m_notifiesUnchangedWrites;
    }
    // Posted with the mutex released: it is not recursive, so an observer calling isEnabled() from
    // within the post would otherwise block for good.
    if (announce)
        m_systemCenter->post(QString::fromLatin1(changedNotification));
    return true;
}

void SimulatedAccessibilityAudioDonation::setNotifiesUnchangedWrites(bool notifies)
{
    QMutexLocker lock(&m_mutex);
    m_notifiesUnchangedWrites = notifies;
}

int SimulatedAccessibilityAudioDonation::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

} // namespace Simulated
