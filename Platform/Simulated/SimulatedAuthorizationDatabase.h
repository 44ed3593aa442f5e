#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"

#include <QMutex>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace Simulated {

// The authorization database's right definitions in authdb.plist: { right: { "shared": bool,
// "grantedTo": text } }. A right that is not there is not defined. Shared by the
// authorization services (which read definitions) and the administration library (whose settings
// lock shares or locks rights).
class SENTIVA_SIMULATED_EXPORT SimulatedAuthorizationDatabase {
public:
    static const QString kSharedKey;

    explicit SimulatedAuthorizationDatabase(const Machine& machine) : m_file(machine.path(QStringLiteral("authdb.plist"))) {}

    std::optional<QVariantMap> rightDefinition(const QString& right) const;
    // Every definition; none, with the reason, when the database cannot be read.
    std::optional<QVariantMap> definitions(QString* error) const;
    // Whether an authorization of the right serves later requests: "shared" true.
    bool isShared(const QString& right) const;
    // Sets "shared" of each right, defining (class user, group admin) those not defined yet.
    // Returns why the database could not be changed, or none.
    std::optional<QString> setShared(const QStringList& rights, bool shared);

private:
    StateFile m_file;
    mutable QMutex m_mutex;
};

} // namespace Simulated
