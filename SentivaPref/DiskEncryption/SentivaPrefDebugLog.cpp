/*
 * Builds one line of text and logs it unquoted; a null function name becomes an empty string,
 * leaving " [12] -- message".
 */
#include "SentivaPrefDebugLog.h"

#include "Support/Logging.h"

void SentivaPrefDebugLog(int /*level*/, const char* function, int line, const QString& message)
{
    const QString text = QStringLiteral("%1 [%2] -- %3")
                             .arg(function ? QString::fromUtf8(function) : QString())
                             .arg(line)
                             .arg(message);
    qCCritical(lcSystem).noquote() << text;
}
