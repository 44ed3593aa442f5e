#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Simulated::PasswordHashes {

// The users' passwords as the directory keeps them: only as argon2id hashes, never the password.

// Makes the hashing library ready; without it no password can be hashed or checked, so the
// process stops.
void initialise();

// How much work a new hash costs. Interactive: the library's cost for a sign-in, what every machine
// uses unless told otherwise. Least: the library's minimum, for throw-away machines that sign in
// thousands of times (the test machines). A stored hash carries its own cost, so checking it
// does not depend on this.
enum class Cost { Interactive, Least };

// The hash of a password a user sets; none, with the reason, for an empty one.
std::optional<QByteArray> hashNew(QByteArrayView password, Cost cost, QString* error);

// Whether the password is the one the stored hash was made of. An empty password or hash, and a
// hash longer than any the library makes, match nothing.
bool matches(const QByteArray& hash, QByteArrayView password);

} // namespace Simulated::PasswordHashes
