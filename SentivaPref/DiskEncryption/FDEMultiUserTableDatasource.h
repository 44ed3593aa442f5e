#pragma once

#include <QList>
#include <QString>

// A user of the machine as the engine's users table lists them.
struct FDEUser {
    QString shortName;
    QString fullName;
    bool operator==(const FDEUser&) const = default;
};

// The engine's users table: who can unlock the disk, as it last fetched them. Its lists are never
// none (empty when it fetched none). GUI thread.
class FDEMultiUserTableDatasource {
public:
    virtual ~FDEMultiUserTableDatasource() = default;
    // Users who cannot unlock the disk yet.
    virtual QList<FDEUser> lockedOutUsers() const = 0;
    // Users without a password, who can never unlock it.
    virtual QList<FDEUser> emptyPasswordUsers() const = 0;
};
