#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/DirectoryService.h"
#include "Platform/DiskEncryptionService.h"

#include <QMutex>

#include <functional>
#include <optional>

namespace Simulated {

// The data volume's one recovery state, in recoverykeys.plist (readable by its owner only, printed
// by no tool): { "personal": key, "institutional": key, "devicemanagement": key, "cloud": identity }.
// The disk-encryption service reads it as the volume's recovery keys by mechanism; the
// directory's local node as its recovery users: the personal one (a personal key, or the personal
// key escrowed with device management), the institutional one and the cloud account's. Every
// change goes through this one object, and is announced once written.
class SENTIVA_SIMULATED_EXPORT SimulatedVolumeRecovery {
public:
    using Kind = Platform::RecoveryUser::Kind;

    explicit SimulatedVolumeRecovery(const Machine& machine);

    // Called after every change that was written (any thread).
    void setAnnouncer(std::function<void()> announce) { m_announce = std::move(announce); }

    // The key of the mechanism: none without an error when the volume has none; none with the
    // reason when the state cannot be read.
    std::optional<QString> key(Platform::RecoveryMechanism mechanism, QString* error) const;
    // The mechanisms the volume has a key of.
    Platform::RecoveryMechanisms mechanisms() const;
    // Makes the text the mechanism's key, replacing (and wiping) the one it had.
    bool setKey(Platform::RecoveryMechanism mechanism, const QString& text, QString* error);
    // Removes the mechanism's key; `had` says whether there was one.
    bool removeKey(Platform::RecoveryMechanism mechanism, bool* had, QString* error);
    // Keeps the keys of the mechanisms, makes the missing ones and removes the others.
    bool setMechanisms(Platform::RecoveryMechanisms mechanisms, QString* error);

    // The recovery users the volume holds, in the order of Platform::kRecoveryUsers.
    QList<Kind> recoveryUsers(QString* error = nullptr) const;
    // Adds the recovery user (a personal or institutional one with a new key, the cloud account's
    // with its identity); one the volume holds stays as it is.
    bool addRecoveryUser(Kind kind, const QString& identity, QString* error);
    // Removes the recovery user and its keys (none held: nothing to do).
    bool removeRecoveryUser(Kind kind, QString* error);

    static QString mechanismName(Platform::RecoveryMechanism mechanism);
    static std::optional<Platform::RecoveryMechanism> mechanismNamed(const QString& name);
    // A new key: six groups of four letters and digits, without the ones that read alike.
    static QString newKeyText();
    const QString& stateFile() const { return m_file.path(); }

private:
    bool change(const std::function<bool(QVariantMap& values)>& edit, QString* error);

    StateFile m_file;
    QMutex m_mutex;  // one change at a time
    std::function<void()> m_announce;
};

} // namespace Simulated
