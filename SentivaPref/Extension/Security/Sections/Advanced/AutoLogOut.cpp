/*
 * Keeps the automatic log-out switch and its minutes in step with two stored delays. The
 * constructor starts load, and the setters ignore changes until it has finished. After that a
 * change goes through saveState, which asks for authorization, to write, or to putBack when it is
 * refused; a change that fails ends in restore, which resets the control without saving again.
 * These coroutines reach the preferences through one serial queue, so a read sees the writes
 * queued before it, while the members change on the GUI thread.
 */
#include "AutoLogOut.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "OrvaneSentivaPrefsHandler.h"
#include "SettingValues.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/SerialQueue.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/LoginService.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <cmath>

const QString AutoLogOut::kDelayKey = QStringLiteral("com.orvane.autologout.AutoLogOutDelay");
const QString AutoLogOut::kRememberedKey = QStringLiteral("com.orvane.sentivapref.logoutvalue");

namespace {

// A double as the log lines write it: the shortest form that reads back, with a fraction ("60.0").
QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Text that already has a point or an exponent stays as it is, such as "7.5", and so do
    // infinities and NaN.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

const OrvaneSentivaPrefsHandler& AutoLogOut::prefsHandler()
{
    // Built on first use; C++ guarantees a single initialization even if several threads arrive
    // here together.
    static const OrvaneSentivaPrefsHandler handler(Platform::Defaults::kAnyApplication, Platform::Defaults::kAnyUser,
                                                   Platform::Defaults::kCurrentHost);
    return handler;
}

double AutoLogOut::readStoredMinutes(const OrvaneSentivaPrefsHandler& handler)
{
    // A delay of 330 seconds reads as 5 minutes. With a delay of 0 and a remembered 5400, the
    // result is 90.
    qint64 delay = handler.readInteger(kDelayKey, 0);
    if (delay == 0)
        delay = handler.readInteger(kRememberedKey, 3600);
    return std::floor(double(delay) / 60.0);
}

qint64 AutoLogOut::delaySeconds(double minutes)
{
    if (!(minutes >= kMinimumMinutes))  // also a minutes value that is not a number
        return qint64(kMinimumMinutes * 60);
    // The upper limit is applied before the conversion, so even infinity gives 86400. Part of a
    // second is cut off: 7.51 minutes are saved as 450 seconds.
    return qint64(std::min(minutes, kMaximumMinutes) * 60.0);
}

AutoLogOut::Stored AutoLogOut::readStored()
{
    const OrvaneSentivaPrefsHandler& handler = prefsHandler();
    // Only the delay key decides whether the feature is on; the minutes may come from the
    // remembered key, so they are filled in while it is off.
    return {handler.readInteger(kDelayKey, 0) != 0, readStoredMinutes(handler)};
}

AutoLogOut::AutoLogOut(QObject* parent) : QObject(parent)
{
    // The coroutine returns at its first wait, so a new object shows the default values until the
    // reading arrives.
    load();
}

QCoro::Task<> AutoLogOut::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("automatic log-out setting"));
    QPointer<AutoLogOut> self(this);
    struct Reading {
        Stored stored;
        bool managed = false;
    };
    // After any save still running from an earlier showing of the sheet.
    QFuture<Reading> reading = SerialQueue::of<AutoLogOut>().run([] {
        return Reading{readStored(), Platform::defaults().isForced(Platform::Defaults::kAnyApplication, kDelayKey)};
    });
    const Reading read = co_await reading;
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // The members are set directly because the setters would ignore the values before m_loaded is
    // true and save them afterwards. All of them are set before the first signal, so a handler
    // sees a complete state.
    m_isOn = m_isToggled = read.stored.on;
    m_minutes = read.stored.minutes;
    m_isAutoLogOutDelayManaged = read.managed;
    m_loaded = true;
    qCDebug(lcSharedLog).noquote() << QStringLiteral("AutoLogin read: %1 %2 minutes")
                                          .arg(SettingValues::boolText(m_isOn),
                                               shortestDecimal(m_minutes));
    emit isOnChanged();
    emit isToggledChanged();
    emit minutesChanged();
    emit loadedChanged();
}

void AutoLogOut::setIsOn(bool isOn)
{
    // Unlike the other two setters, this one never starts a save; it only shows what a save or a
    // restore ended with.
    if (m_isOn == isOn)
        return;
    m_isOn = isOn;
    emit isOnChanged();
}

void AutoLogOut::setIsToggled(bool isToggled)
{
    // An unchanged value stops here, so writing the same value back does not bring up an
    // authorization prompt.
    if (!m_loaded || m_isToggled == isToggled)
        return;
    m_isToggled = isToggled;
    emit isToggledChanged();
    saveState(true);
}

void AutoLogOut::setMinutes(double minutes)
{
    if (!m_loaded || m_minutes == minutes)
        return;
    m_minutes = minutes;
    emit minutesChanged();
    saveState(false);
}

void AutoLogOut::saveState(bool fromMainToggle)
{
    // Reading the flag also clears it, so it holds back exactly one save. This comes before the
    // counter, which would otherwise rise without a prompt to bring it down.
    if (std::exchange(m_isResettingSettingOnError, false))
        return;
    // The values of this change: a later change is a save of its own.
    QPointer<AutoLogOut> self(this);
    // Several saves can wait at once. Two overlapping ones count 1, 2, 1, 0 and signal only at the
    // first and last step.
    if (++m_authorizing == 1)
        emit authorizingChanged();
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, fromMainToggle, isToggled = m_isToggled, minutes = m_minutes](
            std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error, QWindow*) {
            const bool authorized = authorization && !error;
            if (!authorized)
                qCCritical(lcSharedLog).noquote() << SettingValues::authenticationErrorLine(error);
            Sentiva::runOnGuiThread([self, authorized, fromMainToggle, isToggled, minutes] {
                if (!self)
                    return;
                // Counted down before the write starts, so authorizing covers the prompt but not
                // the saving.
                if (--self->m_authorizing == 0)
                    emit self->authorizingChanged();
                if (authorized)
                    self->write(fromMainToggle, isToggled, minutes);
                else
                    self->putBack(fromMainToggle);
            });
        });
}

QCoro::Task<> AutoLogOut::write(bool fromMainToggle, bool isToggled, double minutes)
{
    // The sheet may close while the save runs: the save still ends, the model is left alone.
    QPointer<AutoLogOut> self(this);
    struct Outcome {
        bool taken = false;
        Stored stored;
    };
    // The queued work captures only plain values, so it does not depend on the object still
    // existing.
    QFuture<Outcome> writing = SerialQueue::of<AutoLogOut>().run([isToggled, minutes] {
        const OrvaneSentivaPrefsHandler& handler = prefsHandler();
        const qint64 delay = delaySeconds(minutes);
        // The remembered delay first, so that the delay is never stored without it.
        bool taken = handler.writeInteger(delay, kRememberedKey);
        if (taken && isToggled) {
            taken = handler.writeInteger(delay, kDelayKey);
            // The remembered delay is read back and written once more if it no longer matches, so
            // that both keys hold the same value.
            if (taken && handler.readInteger(kRememberedKey, 0) != delay)
                taken = handler.writeInteger(delay, kRememberedKey);
        } else if (taken) {
            // Off is stored as a delay of 0 while the remembered key keeps the time: switching off
            // at 30 minutes leaves 0 and 1800.
            taken = handler.writeInteger(0, kDelayKey);
        }
        if (!taken) {
            qCWarning(lcSharedLog).noquote() << "AutoLogin was not written: the preferences did not take it.";
            // The first write may have been taken before a later one failed, so the values are
            // read again instead of assuming the old ones.
            return Outcome{false, readStored()};
        }
        // From here on the save counts as taken; a failed write-out or login restart is only
        // logged and does not put the control back.
        if (!handler.forceSyncNow())
            qCWarning(lcSharedLog).noquote() << "AutoLogin could not write out the machine-wide preferences.";
        const std::optional<Platform::UserRecord> user = Platform::administration().currentUser();
        if (const auto failure = Platform::loginService().restartForUser(user ? user->name : QString()))
            qCWarning(lcSharedLog).noquote() << "AutoLogin could not restart the login session: " + failure->description();
        qCDebug(lcSharedLog).noquote() << QStringLiteral("AutoLogin wrote: %1 seconds").arg(delay);
        return Outcome{true, {}};
    });
    const Outcome outcome = co_await writing;
    if (!self)
        co_return;
    // Uses the switch value of this save, since m_isToggled may have changed again during the
    // wait.
    if (outcome.taken)
        self->setIsOn(isToggled);
    else
        self->restore(outcome.stored, fromMainToggle);
}

QCoro::Task<> AutoLogOut::putBack(bool fromMainToggle)
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("automatic log-out setting"));
    QPointer<AutoLogOut> self(this);
    // The read waits behind saves that are already queued, so the control returns to what they
    // left and not to an older value.
    QFuture<Stored> reading = SerialQueue::of<AutoLogOut>().run(&AutoLogOut::readStored);
    const Stored stored = co_await reading;
    if (self)
        self->restore(stored, fromMainToggle);
}

void AutoLogOut::restore(const Stored& stored, bool fromMainToggle)
{
    setIsOn(stored.on);
    // The control the user changed takes the stored value; its change handling finds the flag and
    // saves nothing. A control that already shows the stored value is left as it is.
    if (fromMainToggle && m_isToggled != stored.on) {
        // The flag is set only when the values differ, because the setter returns early on an
        // equal value. The flag would then stay set and swallow the user's next change.
        m_isResettingSettingOnError = true;
        setIsToggled(stored.on);
    } else if (!fromMainToggle && m_minutes != stored.minutes) {
        m_isResettingSettingOnError = true;
        setMinutes(stored.minutes);
    }
}
