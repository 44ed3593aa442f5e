/*
 * Turns passwords into self-describing hash strings with libsodium and checks passwords against
 * them. initialise() has to run before the other two; hashNew() refuses what matches() could never
 * accept, the empty password.
 */
#include "PasswordHashes.h"

#include <QtGlobal>

#include <sodium.h>

namespace Simulated::PasswordHashes {

namespace {

std::optional<QByteArray> hash(QByteArrayView password, Cost cost)
{
    const bool least = cost == Cost::Least;
    char hash[crypto_pwhash_STRBYTES];
    // This fails mostly when the memory the chosen cost asks for cannot be had, so a machine short
    // of memory gets no hash.
    if (crypto_pwhash_str(hash, password.data(), static_cast<unsigned long long>(password.size()),
                          least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    // The buffer is zero-terminated, and the copy stops there instead of taking its unused rest.
    return QByteArray(hash);
}

} // namespace

void initialise()
{
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        qFatal("libsodium cannot be initialised");
}

std::optional<QByteArray> hashNew(QByteArrayView password, Cost cost, QString* error)
{
    if (password.isEmpty()) {
        *error = QStringLiteral("a password cannot be empty");
        return std::nullopt;
    }
    std::optional<QByteArray> made = hash(password, cost);
    if (!made)
        *error = QStringLiteral("cannot hash the password");
    return made;
}

bool matches(const QByteArray& hash, QByteArrayView password)
{
    // crypto_pwhash_STRBYTES counts the terminating zero, hence a hash of exactly that length is
    // already too long.
    if (hash.isEmpty() || password.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    // An empty view may carry no buffer at all; the hash check takes a pointer in every case.
    const char* bytes = password.isNull() ? "" : password.data();
    return crypto_pwhash_str_verify(hash.constData(), bytes, static_cast<unsigned long long>(password.size())) == 0;
}

} // namespace Simulated::PasswordHashes
