/*
 * Keeps the volume's recovery entries in one property list and answers for them in two ways: by
 * mechanism, and by recovery user, where one user may rest on several entries. Reads load the file
 * again on each call and do not take the mutex. Writes hand an edit of the value map to change(),
 * which runs it under the mutex and calls the announcer afterwards. The edit's Boolean answer says
 * whether it changed anything, and without that there is no announcement.
 */
#include "SimulatedVolumeRecovery.h"

#include "StoredValue.h"

#include "Platform/Secret.h"

#include <QRandomGenerator>

namespace Simulated {

namespace {

using Mechanism = Platform::RecoveryMechanism;
using Kind = SimulatedVolumeRecovery::Kind;

// mechanismNamed(), mechanisms() and setMechanisms() walk this list, so a mechanism left out of it
// would be neither reported nor removed.
constexpr Mechanism kMechanisms[] = {Mechanism::personal, Mechanism::institutional, Mechanism::deviceManagement};
// Not a mechanism's name, so setMechanisms() leaves this entry alone.
const QString kCloudKey = QStringLiteral("cloud");

// The entries that make a recovery user: the personal one is the personal key, escrowed or not.
QStringList entriesOf(Kind kind)
{
    switch (kind) {
    case Kind::personal:
        // The order matters: addRecoveryUser() writes to the first entry, so a new personal user
        // gets a "personal" key, not an escrowed one.
        return {SimulatedVolumeRecovery::mechanismName(Mechanism::personal),
                SimulatedVolumeRecovery::mechanismName(Mechanism::deviceManagement)};
    case Kind::institutional: return {SimulatedVolumeRecovery::mechanismName(Mechanism::institutional)};
    case Kind::cloud: return {kCloudKey};
    }
    return {};
}

// Whether the state holds a key (or identity) under the entry; one of another kind is said, never
// taken for none.
bool holds(const QVariantMap& values, const QString& entry, const QString& where)
{
    return !StoredValue::text(values.value(entry), where, entry).value_or(QString()).isEmpty();
}

void removeEntry(QVariantMap& values, const QString& entry)
{
    QString old = values.value(entry).toString();
    Platform::wipe(old);
    values.remove(entry);
}

} // namespace

SimulatedVolumeRecovery::SimulatedVolumeRecovery(const Machine& machine)
    : m_file(machine.path(QStringLiteral("recoverykeys.plist")))
{
}

// These names are the keys in the stored file; changing one would leave entries already written
// under the old name unfound.
QString SimulatedVolumeRecovery::mechanismName(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::personal: return QStringLiteral("personal");
    case Mechanism::institutional: return QStringLiteral("institutional");
    case Mechanism::deviceManagement: return QStringLiteral("devicemanagement");
    }
    return QString();
}

std::optional<Mechanism> SimulatedVolumeRecovery::mechanismNamed(const QString& name)
{
    for (Mechanism mechanism : kMechanisms) {
        if (mechanismName(mechanism) == name)
            return mechanism;
    }
    return std::nullopt;
}

QString SimulatedVolumeRecovery::newKeyText()
{
    static const QLatin1StringView alphabet("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString text;
    for (int group = 0; group < 6; ++group) {
        if (group)
            text.append(QLatin1Char('-'));
        for (int i = 0; i < 4; ++i)
            text.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    }
    return text;
}

bool SimulatedVolumeRecovery::change(const std::function<bool(QVariantMap&)>& edit, QString* error)
{
    bool changed = false;
    std::optional<QString> failure;
    {
        QMutexLocker lock(&m_mutex);
        failure = m_file.update([&](QVariantMap& values) {
            changed = edit(values);
            return changed;
        });
    }
    // Checked before `changed`, which the edit may already have set when the update as a whole
    // fails.
    if (failure) {
        if (error)
            *error = *failure;
        return false;
    }
    // Called with the mutex released: it is not recursive, so an announcer that makes another
    // change would otherwise deadlock.
    if (changed && m_announce)
        m_announce();
    // True means that nothing failed, not that something changed.
    return true;
}

std::optional<QString> SimulatedVolumeRecovery::key(Mechanism mechanism, QString* error) const
{
    const StateFile::Contents contents = m_file.read();
    if (contents.error) {
        if (error)
            *error = *contents.error;
        return std::nullopt;
    }
    const std::optional<QString> text = contents.text(mechanismName(mechanism));
    // Empty text counts as no key, as it does in holds().
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

Platform::RecoveryMechanisms SimulatedVolumeRecovery::mechanisms() const
{
    const StateFile::Contents contents = m_file.read();
    Platform::RecoveryMechanisms present;
    for (Mechanism mechanism : kMechanisms) {
        if (holds(contents.values, mechanismName(mechanism), m_file.path()))
            present |= mechanism;
    }
    return present;
}

bool SimulatedVolumeRecovery::setKey(Mechanism mechanism, const QString& text, QString* error)
{
    return change(
        [&](QVariantMap& values) {
            removeEntry(values, mechanismName(mechanism));
            values.insert(mechanismName(mechanism), text);
            return true;
        },
        error);
}

bool SimulatedVolumeRecovery::removeKey(Mechanism mechanism, bool* had, QString* error)
{
    // Set by the edit while change() runs; it stays false when the edit is never reached, and
    // `had` is filled in either case.
    bool found = false;
    const bool done = change(
        [&](QVariantMap& values) {
            found = values.contains(mechanismName(mechanism));
            removeEntry(values, mechanismName(mechanism));
            return found;
        },
        error);
    if (had)
        *had = found;
    return done;
}

bool SimulatedVolumeRecovery::setMechanisms(Platform::RecoveryMechanisms wanted, QString* error)
{
    return change(
        [this, wanted](QVariantMap& values) {
            // With only "personal" held and personal and institutional wanted, the personal key
            // stays, an institutional one is made and any device management entry goes.
            for (Mechanism mechanism : kMechanisms) {
                const QString name = mechanismName(mechanism);
                if (!wanted.testFlag(mechanism))
                    removeEntry(values, name);
                else if (!holds(values, name, m_file.path()))
                    values.insert(name, newKeyText());
            }
            return true;
        },
        error);
}

QList<Kind> SimulatedVolumeRecovery::recoveryUsers(QString* error) const
{
    const StateFile::Contents contents = m_file.read();
    // The list is returned all the same, so only the error tells an unreadable state from one
    // without users.
    if (contents.error && error)
        *error = *contents.error;
    QList<Kind> kinds;
    for (const Platform::RecoveryUser& user : Platform::kRecoveryUsers) {
        const QStringList entries = entriesOf(user.kind);
        const auto held = [&](const QString& entry) { return holds(contents.values, entry, m_file.path()); };
        // One held entry is enough, and a volume with both personal entries still lists the
        // personal user once.
        if (std::any_of(entries.begin(), entries.end(), held))
            kinds.append(user.kind);
    }
    return kinds;
}

bool SimulatedVolumeRecovery::addRecoveryUser(Kind kind, const QString& identity, QString* error)
{
    return change(
        [&](QVariantMap& values) {
            const QStringList entries = entriesOf(kind);
            const auto held = [&](const QString& entry) { return holds(values, entry, m_file.path()); };
            if (std::any_of(entries.begin(), entries.end(), held))
                return false;
            // The identity is used for the cloud account only; the other kinds ignore it.
            values.insert(entries.first(), kind == Kind::cloud ? identity : newKeyText());
            return true;
        },
        error);
}

bool SimulatedVolumeRecovery::removeRecoveryUser(Kind kind, QString* error)
{
    return change(
        [kind](QVariantMap& values) {
            bool had = false;
            for (const QString& entry : entriesOf(kind)) {
                // Looked up before the removal, which would hide it. Both personal entries must
                // go, or the one left would keep the user listed.
                had = had || values.contains(entry);
                removeEntry(values, entry);
            }
            return had;
        },
        error);
}

} // namespace Simulated
