#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/ConfigurationProfiles.h"
#include "StateFile.h"

#include <QMutex>
#include <QDateTime>
#include <QStringList>

#include <memory>

namespace Platform {
class NotificationCenter;
}

namespace Simulated {

// The installed configuration profiles, kept in the machine's profiles.plist:
//   "InstalledTypes"                          [ profile type, … ]
//   "AccessibilityManagedBundleIdentifiers"   [ bundle identifier, … ], absent while no profile manages it
//   "EscrowRedirection"                       { "Mode": "location"|"broken"|"error", "Location": text,
//                                               "Error": text }, absent while no profile redirects
//   "EscrowFails"                             Boolean: escrowing a key fails
// and the keys escrowed in escrowedkeys.plist, { "Escrowed": [ { "Location", "Key", "Date" } ] },
// owner-only and printed by no tool. None of either without the file. Installing or removing a profile type posts the change on the
// distributed center with that type.
class SENTIVA_SIMULATED_EXPORT SimulatedConfigurationProfiles final : public Platform::ConfigurationProfiles {
public:
    static const QString kInstalledTypesKey;
    static const QString kAccessibilityKey;

    SimulatedConfigurationProfiles(const Machine& machine, std::shared_ptr<Platform::NotificationCenter> distributedCenter);

    bool areSystemPolicyRuleProfilesInstalled() const override;
    std::optional<QStringList> managedAccessibilityBundleIdentifiers() const override;
    // "location" answers redirected with the location; "broken" redirected without one; "error"
    // failed; each with an error whose message is the stored text (maybe empty).
    EscrowRedirection personalRecoveryKeyEscrowRedirection() const override;
    std::optional<Platform::Error> escrowRecoveryKey(const QString& key, const QString& location) override;

    // ---- what the machine's own tools do ------------------------------------------------
    // The types of the installed profiles (an unreadable store lists none).
    QStringList installedTypes() const;
    // What installing or removing a profile of that type does.
    bool install(const QString& type, QString* error);
    bool remove(const QString& type, QString* error);

    // Letters, digits, '-' and '.', in parts that are not empty, at most 255 characters.
    static bool isValidBundleIdentifier(const QString& identifier);
    // Installs (a list, maybe empty) or removes (none) the accessibility setting. Refuses an
    // invalid bundle identifier, changing nothing.
    bool setManagedAccessibilityBundleIdentifiers(const std::optional<QStringList>& identifiers,
                                                  QString* error = nullptr);

    // The escrow redirection of the personal recovery key: none, a location, broken (no
    // location) or failed; the error text goes with broken and failed.
    enum class RedirectionMode { none, location, broken, error };
    bool setEscrowRedirection(RedirectionMode mode, const QString& location, const QString& errorText, QString* error);
    bool setEscrowFails(bool fails, QString* error);
    // The escrowed keys' locations and dates, oldest first (never the keys).
    struct Escrowed {
        QString location;
        QDateTime date;
    };
    QList<Escrowed> escrowedKeys() const;
    const QString& escrowedKeysFile() const { return m_escrowed.path(); }
    static constexpr int kEscrowFailed = -8101;

private:
    bool change(const QString& type, bool installed, QString* error);

    StateFile m_file;
    StateFile m_escrowed;
    std::shared_ptr<Platform::NotificationCenter> m_distributedCenter;
    mutable QMutex m_mutex;
};

} // namespace Simulated
