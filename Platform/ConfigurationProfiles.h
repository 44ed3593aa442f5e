#pragma once

#include "PlatformError.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// The configuration-profile service: what the profiles installed on the computer add to its
// settings and what they manage. It asks the profile daemon and blocks: call it off the GUI thread.
//
// Installing or removing profiles posts kChangedNotification on the distributed center, with the
// types of the profiles that changed as a list of texts under kProfileTypesKey.
class ConfigurationProfiles {
public:
    static inline const QString kChangedNotification = QStringLiteral("InstalledProfilesDidChangeNotification");
    static inline const QString kProfileTypesKey = QStringLiteral("ProfileTypes");
    // The type of a profile that adds rules for which apps may be opened.
    static inline const QString kSystemPolicyRuleType = QStringLiteral("com.orvane.systempolicy.rule");

    virtual ~ConfigurationProfiles() = default;

    // Whether profiles that add rules for which apps may be opened are installed.
    virtual bool areSystemPolicyRuleProfilesInstalled() const = 0;
    // The bundle identifiers of the apps whose use of accessibility a profile manages; none when
    // no installed profile says anything about it, which differs from one that names no app.
    virtual std::optional<QStringList> managedAccessibilityBundleIdentifiers() const = 0;

    // Where a profile sends the personal recovery key of the data volume instead of showing it.
    struct EscrowRedirection {
        enum Result { none = 0, redirected = 1, failed = 2 };
        int result = none;
        QString location;               // with redirected; may be empty when a profile is broken
        std::optional<Error> error;     // why the redirection could not be read
    };
    virtual EscrowRedirection personalRecoveryKeyEscrowRedirection() const = 0;
    // Escrows a recovery key to the profile's location. Never log the key.
    virtual std::optional<Error> escrowRecoveryKey(const QString& key, const QString& location) = 0;
};

} // namespace Platform
