/*
 * Shows a lock setting held in the authorization database and changes it after authentication.
 * load reads it on the type's serial queue and then opens setIsOn; an accepted change passes
 * through saveState, the authentication callback and write. m_isOn keeps the last known stored
 * state meanwhile, and m_saving bars a second change until the first has ended. Database work runs
 * on the queue, members are touched on the GUI thread, and a QPointer guards the steps that follow
 * a wait.
 */
#include "PreferencesLock.h"

#include "SettingValues.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "Support/SerialQueue.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/AuthorizationServices.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

const QStringList PreferencesLock::kRights = {
    QStringLiteral("system.preferences"),          QStringLiteral("system.preferences.energysaver"),
    QStringLiteral("system.preferences.network"),  QStringLiteral("system.preferences.printing"),
    QStringLiteral("system.preferences.sharing"),  QStringLiteral("system.preferences.updrell"),
    QStringLiteral("system.preferences.startupdisk"), QStringLiteral("system.preferences.brevast"),
};

namespace {

bool readLock()
{
    // The first right, system.preferences, speaks for the whole list; the others are not read.
    return PreferencesLock::isLocked(Platform::authorization().rightDefinition(PreferencesLock::kRights.first()));
}

} // namespace

bool PreferencesLock::isLocked(const std::optional<QVariantMap>& definition)
{
    // No definition counts as unlocked, and so does one whose "shared" entry is missing or a text.
    // With "shared" 0 or false the right is locked, with 1 it is not.
    if (!definition)
        return false;
    const QVariant shared = definition->value(QStringLiteral("shared"));
    return (shared.typeId() == QMetaType::Bool || SettingValues::isNumber(shared)) && !shared.toBool();
}

PreferencesLock::PreferencesLock(QObject* parent) : QObject(parent)
{
    load();
}

QCoro::Task<> PreferencesLock::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("settings lock"));
    QPointer<PreferencesLock> self(this);
    // After any save still running from an earlier showing of the sheet.
    QFuture<bool> reading = SerialQueue::of<PreferencesLock>().run(&readLock);
    const bool locked = co_await reading;
    if (!self)
        co_return;
    // Both members are set before the signals, so a binding that writes the value straight back
    // finds it equal in setIsOn and starts no save.
    m_isOn = locked;
    m_loaded = true;
    qCDebug(lcSharedLog).noquote() << "PreferencesLock read: " + SettingValues::boolText(m_isOn);
    emit isOnChanged();
    emit loadedChanged();
}

void PreferencesLock::setIsOn(bool isOn)
{
    if (!m_loaded || m_saving || isOn == m_isOn)
        return;
    saveState();
}

void PreferencesLock::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void PreferencesLock::saveState()
{
    // Raised before authentication starts, so that setIsOn turns away changes while the window is
    // open. The refused branch or the end of write lowers it.
    setSaving(true);
    QPointer<PreferencesLock> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, wasOn = m_isOn](std::shared_ptr<Platform::Authorization> authorization,
                               std::optional<Platform::Error> error, QWindow*) {
            const bool authorized = authorization && !error;
            if (!authorized)
                qCCritical(lcSharedLog).noquote() << SettingValues::authenticationErrorLine(error);
            Sentiva::runOnGuiThread([self, authorized, wasOn] {
                if (!self)
                    return;
                if (authorized) {
                    self->write(wasOn);
                } else {
                    self->setSaving(false);
                    emit self->isOnChanged();  // the switch shows the stored value again
                }
            });
        });
}

QCoro::Task<> PreferencesLock::write(bool wasOn)
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("settings lock"));
    QPointer<PreferencesLock> self(this);
    // The old value is the rights' new shared state: locked when the setting turns on.
    QFuture<bool> writing = SerialQueue::of<PreferencesLock>().run([wasOn] {
        // Turning the setting on has wasOn false: "shared" becomes false and the answer is true.
        // After a failure the database is read again, so the switch shows what is stored, not what
        // was asked for.
        if (const auto failure = Platform::administration().setRightsShared(wasOn, kRights)) {
            qCCritical(lcSharedLog).noquote() << "PreferencesLock was not written: " + failure->description();
            return readLock();
        }
        qCDebug(lcSharedLog).noquote() << "PreferencesLock wrote: " + SettingValues::boolText(!wasOn);
        return !wasOn;
    });
    const bool isOn = co_await writing;
    if (!self)
        co_return;
    // isOnChanged follows even when the value stayed the same, because a switch the user has
    // already moved must be told to go back.
    self->m_isOn = isOn;
    self->setSaving(false);
    emit self->isOnChanged();
}
