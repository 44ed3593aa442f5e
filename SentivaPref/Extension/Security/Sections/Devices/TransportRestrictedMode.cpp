/*
 * Keeps a local copy of two 32-bit values read through KredoKernelControl and carries changes of
 * the configuration back. Construction starts one read on a worker thread, and its result is
 * stored without going through the setter. A later setter call shows the new value at once, then
 * asks for authorization, then queues the write. A refusal or a failed write ends in putBack(),
 * which runs the setter again under a flag that stops the handler from asking and writing a second
 * time.
 */
#include "TransportRestrictedMode.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cstring>
#include <utility>

namespace {

// Brings both values from the worker thread to the model in one piece; the configuration keeps its
// default when load() has no reason to ask for it.
struct Reading {
    std::uint32_t status = TransportRestrictedMode::kUnreadableStatus;
    KredoTRMConfig_Profile configuration = kKredoTRMConfigProfileDefault;
};

// The reply of a read: exactly one 32-bit value.
struct ReadReply {
    std::uint32_t* value = nullptr;
    // Starts as a failure, so a call that succeeds without ever delivering a reply still counts as
    // unreadable.
    KredoStatus status = kKredoUnavailable;
};

void takeReadReply(const uint8_t* reply, size_t length, void* context)
{
    auto* read = static_cast<ReadReply*>(context);
    if (reply && length == sizeof(std::uint32_t)) {
        // Copied bytewise because a plain byte buffer promises no alignment for a 32-bit load; on
        // any other length the caller's variable stays untouched.
        std::memcpy(read->value, reply, sizeof(std::uint32_t));
        read->status = kKredoSuccess;
    } else {
        read->status = kKredoUnavailable;
    }
}

} // namespace

TransportRestrictedMode::TransportRestrictedMode(QObject* parent)
    : QObject(parent)
{
    load();
}

// The status, then the configuration when the status calls for it; an unreadable status has
// every bit set, so the configuration is read then too.
QCoro::Task<> TransportRestrictedMode::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("accessory security"));
    QPointer<TransportRestrictedMode> self(this);
    // The job calls only static functions and captures nothing, so it stays valid if the model is
    // destroyed during the wait.
    QFuture<Reading> reading = QtConcurrent::run([] {
        Reading read;
        read.status = transportRestrictedModeStatus();
        // The mask is 0xC01: a status of 0x400 leads to a second request, while 0x002 shares no
        // bit with it and leaves the default profile, 4.
        if (read.status & kConfigurationStatusMask)
            read.configuration = transportRestrictedModeConfiguration();
        return read;
    });
    const Reading read = co_await reading;
    if (!self)
        co_return;
    // What the service holds: stored without running the change handler.
    m_status = read.status;
    m_configuration = read.configuration;
    m_loaded = true;
    // All three members are set before the first signal, so a slot that reads the others sees one
    // consistent state.
    emit statusChanged();
    emit configurationChanged();
    emit loadedChanged();
}

std::uint32_t TransportRestrictedMode::transportRestrictedModeStatus()
{
    std::uint32_t status = kUnreadableStatus;
    const KredoStatus result = trmReadValue(kStatusSelector, &status);
    if (result != kKredoSuccess) {
        qCCritical(lcSharedLog).noquote() << QString::number(result);
        return kUnreadableStatus;
    }
    qCInfo(lcSharedLog).noquote() << QString::number(status);
    return status;
}

KredoTRMConfig_Profile TransportRestrictedMode::transportRestrictedModeConfiguration()
{
    std::uint32_t profile = std::uint32_t(kKredoTRMConfigProfileUnreadable);
    const KredoStatus result = trmReadValue(kConfigurationSelector, &profile);
    if (result != kKredoSuccess) {
        qCCritical(lcSharedLog).noquote() << QString::number(result);
        return kKredoTRMConfigProfileUnreadable;
    }
    qCInfo(lcSharedLog).noquote() << QString::number(profile);
    return KredoTRMConfig_Profile(profile);
}

KredoStatus TransportRestrictedMode::trmReadValue(std::uint32_t selector, std::uint32_t* value)
{
    ReadReply read{value, kKredoUnavailable};
    const KredoStatus status = KredoKernelControl(kReadCode, &selector, sizeof selector, takeReadReply, &read);
    // The call's own failure comes first; after a successful call the result still depends on what
    // takeReadReply() made of the reply.
    return status != kKredoSuccess ? status : read.status;
}

KredoStatus TransportRestrictedMode::trmWriteConfiguration(KredoTRMConfig_Profile profile)
{
    // The request is two consecutive 32-bit words, selector then value: profile 4 goes out as 5,
    // 4. No reply handler is given, since only the returned status matters.
    const std::uint32_t data[2] = {kConfigurationSelector, std::uint32_t(profile)};
    return KredoKernelControl(kWriteCode, data, sizeof data, nullptr, nullptr);
}

void TransportRestrictedMode::setConfiguration(KredoTRMConfig_Profile configuration)
{
    // Assigning the present value ends here, so it raises no authorization prompt and no write.
    if (configuration == m_configuration)
        return;
    // The old value is handed along because the member already holds the new one by the time a
    // refusal or failure has to undo it.
    const KredoTRMConfig_Profile oldValue = std::exchange(m_configuration, configuration);
    emit configurationChanged();
    configurationDidChange(oldValue);
}

void TransportRestrictedMode::configurationDidChange(KredoTRMConfig_Profile oldValue)
{
    // The flag covers exactly one change. If going from 4 to 2 is refused, putBack(4) sets it, the
    // setter announces 4, and the handler stops here, leaving the next change to be authorized
    // normally.
    if (m_isResettingSettingOnError) {
        m_isResettingSettingOnError = false;
        return;
    }
    // The action writes the value chosen now; it may run on any thread, so it touches the model
    // only back on the GUI thread.
    const KredoTRMConfig_Profile chosen = m_configuration;
    QPointer<TransportRestrictedMode> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, chosen, oldValue](std::shared_ptr<Platform::Authorization>, std::optional<Platform::Error> error, QWindow*) {
            if (error)
                qCCritical(lcSharedLog).noquote() << QStringLiteral("Authentication error: ") + error->description();
            // Only the fact of a refusal crosses threads; whether the model still exists is tested
            // after the hop, on the GUI thread.
            Sentiva::runOnGuiThread([self, chosen, oldValue, refused = error.has_value()] {
                if (!self)
                    return;
                if (refused)
                    self->putBack(oldValue);
                else
                    self->write(chosen, oldValue);
            });
        });
}

QCoro::Task<> TransportRestrictedMode::write(KredoTRMConfig_Profile profile, KredoTRMConfig_Profile oldValue)
{
    const PendingLoads::Token writing = PendingLoads::shared().begin(QStringLiteral("accessory security"));
    QPointer<TransportRestrictedMode> self(this);
    // The job holds the profile by value and calls a static function, so it reads no member from
    // the queue's thread.
    QFuture<KredoStatus> written = m_writes.run([profile] { return trmWriteConfiguration(profile); });
    const KredoStatus status = co_await written;
    // The failure is logged even when the model is gone; only the rollback needs it. On success
    // the member needs no update, as the setter stored the value beforehand.
    if (status != kKredoSuccess) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Unable to change TRM configuration: ") + QString::number(status);
        if (self)
            putBack(oldValue);
        co_return;
    }
    qCInfo(lcSharedLog).noquote() << QString::number(std::uint32_t(profile));
}

// The stored value comes back without a second write: the change handler sees the flag.
void TransportRestrictedMode::putBack(KredoTRMConfig_Profile oldValue)
{
    if (m_configuration == oldValue)
        return;  // already there: a flag set now would swallow the next real change
    // Must be set before the setter runs, because the setter calls the change handler before it
    // returns.
    m_isResettingSettingOnError = true;
    setConfiguration(oldValue);
}
