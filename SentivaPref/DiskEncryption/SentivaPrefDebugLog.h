#pragma once

#include <QString>

// The disk-encryption engine's debug log: writes "<function> [<line>] -- <message>" to the system
// log at error priority. The level is accepted for the callers' sake and not used. Never pass a
// secret in the message.
void SentivaPrefDebugLog(int level, const char* function, int line, const QString& message);

#define SENTIVA_DEBUG_LOG(message) SentivaPrefDebugLog(0, __func__, __LINE__, (message))
