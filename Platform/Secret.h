#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// Overwrites a secret's bytes with zeros in place, then empties it. Copies that share the buffer
// are wiped with it, so hand out deep copies (copySecret) of secrets you keep.
void wipe(QByteArray& secret);
void wipe(QString& secret);

// A copy that owns its own buffer, so wiping one never touches the other.
QByteArray copySecret(const QByteArray& secret);
QString copySecret(const QString& secret);

} // namespace Platform
