/*
 * Zeroes secrets with sodium_memzero, which the compiler may not drop as a dead store.
 */
#include "Secret.h"

#include <sodium.h>

namespace Platform {

void wipe(QByteArray& secret)
{
    // Raw (borrowed) data is not ours to write.
    if (!secret.isEmpty() && secret.data_ptr().isMutable())
        sodium_memzero(const_cast<char*>(secret.constData()), size_t(secret.size()));
    secret.clear();
}

void wipe(QString& secret)
{
    // constData() does not detach; data() would zero a fresh copy of a shared buffer. Ten
    // characters are 20 bytes.
    if (!secret.isEmpty() && secret.data_ptr().isMutable())
        sodium_memzero(const_cast<QChar*>(secret.constData()), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

QByteArray copySecret(const QByteArray& secret)
{
    // Plain copying would only share the buffer.
    return QByteArray(secret.constData(), secret.size());
}

QString copySecret(const QString& secret)
{
    return QString(secret.constData(), secret.size());
}

} // namespace Platform
