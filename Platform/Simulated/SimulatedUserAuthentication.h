#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/AdministrationLibrary.h"

#include <QMutex>

#include <optional>

namespace Simulated {

// How the directory's users sign in, in userauthentication.plist: { name: { "TokenAuthentication":
// bool, "ModernTokenAuthentication": bool, "Guest": bool } }; a flag that is missing is off.
class SENTIVA_SIMULATED_EXPORT SimulatedUserAuthentication {
public:
    using Flags = Platform::AdministrationLibrary::UserAuthenticationFlags;
    enum class Flag { tokenAuthentication, modernTokenAuthentication, guest };

    explicit SimulatedUserAuthentication(const Machine& machine)
        : m_file(machine.path(QStringLiteral("userauthentication.plist")))
    {
    }

    // The user's flags as stored (all off for a user without an entry).
    Flags flags(const QString& userName) const;
    // Returns why it could not be stored, or none. The caller checks that the user exists.
    std::optional<QString> setFlag(const QString& userName, Flag flag, bool on);

private:
    StateFile m_file;
    mutable QMutex m_mutex;
};

} // namespace Simulated
