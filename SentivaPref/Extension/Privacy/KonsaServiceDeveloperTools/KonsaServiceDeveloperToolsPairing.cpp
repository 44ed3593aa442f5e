// Pairing a device with its verification code, and unpairing one.

#include "KonsaServiceDeveloperTools.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"
#include "Support/Logging.h"
#include "Support/PaneBundle.h"

#include <QDateTime>

// The row is an index into m_sortedPairable, so the caller must pass a position in that order;
// with three devices, rows 0 to 2 are taken and anything else is ignored. The device is selected
// before the confirmation is raised, so the prompt has a selection when it appears.
void KonsaServiceDeveloperTools::pairRow(int row)
{
    if (row < 0 || row >= m_sortedPairable.size())
        return;
    setSelectedPairableDevice(m_sortedPairable.at(row));
    setConfirmingPair(true);
}

// Only swaps the confirmation for the pairing state. The selected device stays set, because
// pairingTask reads it once a code arrives.
void KonsaServiceDeveloperTools::confirmPair()
{
    setConfirmingPair(false);
    setIsPairing(true);
}

void KonsaServiceDeveloperTools::startPairingTask()
{
    // One attempt at a time: the field of an earlier prompt has gone (and ended its task) first.
    if (m_currentPairingTask)
        m_currentPairingTask->cancel();
    auto handle = std::make_shared<PairingTaskHandle>();
    m_currentPairingTask = handle;
    emit currentPairingTaskChanged();
    pairingTask(std::move(handle));
}

// The member is emptied before cancel() runs, so code reached from the cancellation already finds
// no current task.
void KonsaServiceDeveloperTools::cancelPairingTask()
{
    if (!m_currentPairingTask)
        return;
    std::exchange(m_currentPairingTask, nullptr)->cancel();
    emit currentPairingTaskChanged();
}

QCoro::Task<> KonsaServiceDeveloperTools::pairingTask(std::shared_ptr<PairingTaskHandle> handle)
{
    const std::shared_ptr<PairingContinuation::Wait> wait = handle->wait;
    // The task keeps only the wait and drops its share of the handle, so a suspended task does not
    // itself keep the handle alive.
    handle.reset();
    QPointer<KonsaServiceDeveloperTools> self(this);

    setCurrentPairingMediator(new PairingMediator(this));
    // The wait ends once: with the code the field reports, or with none when the task is cancelled
    // or no mediator takes it.
    const PairingContinuation continuation(wait);
    if (m_currentPairingMediator)
        m_currentPairingMediator->setContinuation(continuation);
    else
        continuation.resume(std::nullopt);
    const std::optional<PinEntry> entry = co_await PairingCodeWait(wait);
    if (wait->abandoned || !self)
        co_return;  // the service is gone: nothing of it may be touched

    if (entry && m_selectedPairableDevice) {
        // Copied, because the record is still needed while the setters called from recordPairing
        // change the service's state.
        const PairableRecord device = *m_selectedPairableDevice;
        const std::optional<QString> expected = expectedVerificationCode();
        if (expected && entry->pinEntered == *expected) {
            const PairedRecord paired{device.name, /*isConnected*/ true, QDateTime::currentDateTimeUtc(),
                                      /*dateLastUsed*/ std::nullopt, device.serialNumber, device.deviceModel};
            recordPairing(paired, device);
        }
    }
    // Reached after a right code, a wrong code, no code or a cancellation alike, so a wrong code
    // ends this attempt and the next one needs a new task.
    resetPairingState();
}

// A value counts only as a string of six ASCII digits: "012345" passes, while "12345", "12a456"
// and a code stored as a number all give none, and pairingTask then pairs nothing.
std::optional<QString> KonsaServiceDeveloperTools::expectedVerificationCode() const
{
    const QVariant code = Platform::defaults().value(kPaneBundleIdentifier, kVerificationCodeKey);
    const QString text = code.typeId() == QMetaType::QString ? code.toString() : QString();
    const bool sixDigits = text.size() == 6 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!sixDigits) {
        qCWarning(lcPane) << "No pairing verification code of six digits is set in" << kPaneBundleIdentifier;
        return std::nullopt;
    }
    return text;
}

void KonsaServiceDeveloperTools::recordPairing(const PairedRecord& paired, const PairableRecord& from)
{
    QSet<PairedRecord> pairedDevices = m_pairedDevices;
    pairedDevices.insert(paired);
    setPairedDevices(pairedDevices);
    QSet<PairableRecord> pairableDevices = m_pairableDevices;
    pairableDevices.remove(from);
    setPairableDevices(pairableDevices);
}

void KonsaServiceDeveloperTools::resetPairingState()
{
    setCurrentPairingMediator(nullptr);
    setSelectedPairableDevice(std::nullopt);
    setIsPairing(false);
}

// Removal compares every field, so the record must match the stored one exactly, dates included.
// The argument may refer to the selection itself, as it does from unpairSelectedDevice, so the
// selection is cleared last.
void KonsaServiceDeveloperTools::unpair(const PairedRecord& device)
{
    QSet<PairedRecord> pairedDevices = m_pairedDevices;
    pairedDevices.remove(device);
    setPairedDevices(pairedDevices);
    setConfirmingUnpair(false);
    setSelectedPairedDevice(std::nullopt);
}

void KonsaServiceDeveloperTools::unpairSelectedDevice()
{
    if (m_selectedPairedDevice)
        unpair(*m_selectedPairedDevice);
    else
        setConfirmingUnpair(false);
}
