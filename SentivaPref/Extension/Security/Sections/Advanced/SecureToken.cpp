/*
 * Reads a per-user preference together with the conditions for offering it, and saves changes
 * after showing them. setIsOn takes the new value at once, then saveState authenticates and write
 * stores it; a refusal goes through putBack, and both it and a failed write end in restore.
 * restore itself calls setIsOn, with m_isResettingSettingOnError keeping that second pass from
 * asking for authentication again. Preference work runs on one serial queue, so a read sees the
 * writes queued before it, while the members belong to the GUI thread.
 */
#include "SecureToken.h"

#include "SettingValues.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "OrvaneSentivaPrefsHandler.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/SerialQueue.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/KeyBag.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

const QString SecureToken::kScreenSaverDomain = QStringLiteral("com.orvane.screensaver");
const QString SecureToken::kTokenRemovalActionKey = QStringLiteral("tokenRemovalAction");

namespace {

struct Reading {
    bool isPresent = false;
    bool isManaged = false;
    bool isPasswordNotRequired = false;
    bool isOn = false;
};

// A missing or non-numeric value reads as 0 and so as off. 2 is on, and 0.5 is off because
// readInteger drops the fraction.
bool readStoredOn()
{
    return SecureToken::prefsHandler().readInteger(SecureToken::kTokenRemovalActionKey, 0) != 0;
}

Reading readSetting()
{
    Reading reading;
    const std::optional<Platform::UserRecord> user = Platform::administration().currentUser();
    // Without a current user the flags stay empty, which leaves isPresent false and makes the
    // guest test below fail.
    const auto flags = user ? Platform::administration().authenticationFlags(user->name) : std::nullopt;
    reading.isPresent = flags && (flags->tokenAuthentication || flags->modernTokenAuthentication);
    const Platform::Defaults& defaults = Platform::defaults();
    // One forced key is enough.
    reading.isManaged = defaults.isForced(SecureToken::kScreenSaverDomain, QStringLiteral("askForPassword"))
                        || defaults.isForced(SecureToken::kScreenSaverDomain, QStringLiteral("askForPasswordDelay"));
    // Without a numeric GracePeriod the field stays false, even for a guest. With one, either the
    // no-password value or a guest user sets it.
    if (const std::optional<QVariantMap> grace = Platform::keyBag().gracePeriod()) {
        const QVariant period = grace->value(QStringLiteral("GracePeriod"));
        if (SettingValues::isNumber(period))
            reading.isPasswordNotRequired =
                period.toLongLong() == Platform::KeyBag::kNoPasswordRequired || (flags && flags->guest);
    }
    reading.isOn = readStoredOn();
    return reading;
}

} // namespace

const OrvaneSentivaPrefsHandler& SecureToken::prefsHandler()
{
    // Made on the first call; the language guards this initialization against concurrent callers,
    // such as queue work. Current user with any host is not machine mode, so writeInteger goes
    // straight to the defaults store.
    static const OrvaneSentivaPrefsHandler handler(kScreenSaverDomain, Platform::Defaults::kCurrentUser,
                                                   Platform::Defaults::kAnyHost);
    return handler;
}

SecureToken::SecureToken(QObject* parent) : QObject(parent)
{
    load();
}

QCoro::Task<> SecureToken::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("screen-saver token setting"));
    QPointer<SecureToken> self(this);
    // After any save still running from an earlier showing of the sheet.
    QFuture<Reading> reading = SerialQueue::of<SecureToken>().run(&readSetting);
    const Reading result = co_await reading;
    if (!self)
        co_return;
    m_isPresent = result.isPresent;
    m_isManaged = result.isManaged;
    m_isPasswordNotRequired = result.isPasswordNotRequired;
    m_isOn = result.isOn;
    m_loaded = true;
    qCInfo(lcSharedLog).noquote() << QStringLiteral("SecureToken read: present %1 \u2014 managed %2 \u2014 no lock %3 \u2014 on %4")
                                         .arg(SettingValues::boolText(m_isPresent), SettingValues::boolText(m_isManaged),
                                              SettingValues::boolText(m_isPasswordNotRequired), SettingValues::boolText(m_isOn));
    emit isOnChanged();
    emit loadedChanged();
}

void SecureToken::setIsOn(bool isOn)
{
    if (!m_loaded || m_isOn == isOn)
        return;
    // Changed before the signal and the save: bindings read the new value, and saveState captures
    // it as the one to write.
    m_isOn = isOn;
    emit isOnChanged();
    saveState();
}

void SecureToken::saveState()
{
    // Reads and clears the flag in one step, so that just the put-back's own save is skipped and
    // the user's next change is saved again.
    if (std::exchange(m_isResettingSettingOnError, false))
        return;
    QPointer<SecureToken> self(this);
    // isOn is copied here: a change made while the window is open starts its own save and does not
    // alter what this one writes.
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, isOn = m_isOn](std::shared_ptr<Platform::Authorization> authorization,
                              std::optional<Platform::Error> error, QWindow*) {
            const bool authorized = authorization && !error;
            if (!authorized)
                qCCritical(lcSharedLog).noquote() << SettingValues::authenticationErrorLine(error);
            Sentiva::runOnGuiThread([self, authorized, isOn] {
                if (!self)
                    return;
                if (authorized)
                    self->write(isOn);
                else
                    self->putBack();
            });
        });
}

QCoro::Task<> SecureToken::write(bool isOn)
{
    QPointer<SecureToken> self(this);
    struct Outcome {
        bool taken = false;
        bool storedOn = false;
    };
    QFuture<Outcome> writing = SerialQueue::of<SecureToken>().run([isOn] {
        const qint64 value = isOn ? 1 : 0;
        const Platform::Defaults::Scope currentHost{Platform::Defaults::kCurrentUser, Platform::Defaults::kCurrentHost};
        // The value goes to the current host's scope first, then through the handler to any host;
        // a refusal of the first skips the second. If the second is refused, the first is already
        // stored, so the failure branch reads the value back instead of assuming the old one.
        bool taken = Platform::defaults().setValue(kScreenSaverDomain, kTokenRemovalActionKey, value, currentHost);
        taken = taken && prefsHandler().writeInteger(value, kTokenRemovalActionKey);
        if (!taken) {
            qCWarning(lcSharedLog).noquote() << "SecureToken was not written: the preferences did not take it.";
            return Outcome{false, readStoredOn()};
        }
        // A failed synchronization is logged but still counts as taken, so the switch is not put
        // back.
        if (!prefsHandler().forceSyncNow())
            qCWarning(lcSharedLog).noquote() << "SecureToken could not synchronize the screen-saver preferences.";
        qCDebug(lcSharedLog).noquote() << QStringLiteral("SecureToken wrote: %1").arg(value);
        return Outcome{true, isOn};
    });
    // Success needs no further step, because setIsOn has already shown the value.
    const Outcome outcome = co_await writing;
    if (self && !outcome.taken)
        self->restore(outcome.storedOn);
}

QCoro::Task<> SecureToken::putBack()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("screen-saver token setting"));
    QPointer<SecureToken> self(this);
    // Queued behind earlier writes, so it reads what they stored.
    QFuture<bool> reading = SerialQueue::of<SecureToken>().run(&readStoredOn);
    const bool storedOn = co_await reading;
    if (self)
        self->restore(storedOn);
}

void SecureToken::restore(bool storedOn)
{
    // The change handling of the put-back finds the flag and saves nothing.
    if (m_isOn == storedOn)
        return;
    // Set after the comparison because setIsOn returns early on equal values; the flag would then
    // stay up and swallow the user's next save. With the switch on and the stored value off,
    // setIsOn(false) emits the change and saveState lowers the flag.
    m_isResettingSettingOnError = true;
    setIsOn(storedOn);
}
