/*
 * Draws the pairing code and checks typed ones against the same fixed length.
 */
#include "PairingSettings.h"

#include <QRandomGenerator>

namespace Simulated::PairingSettings {

bool isVerificationCode(const QString& text)
{
    if (text.size() != kVerificationCodeLength)
        return false;
    for (const QChar c : text) {
        // Compared with ASCII digits only, since QChar::isDigit() would also accept the digits of
        // other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString randomVerificationCode()
{
    const quint32 code = QRandomGenerator::system()->bounded(1000000u);
    // Zero-padded on the left, so that a draw of 42 gives 000042.
    return QStringLiteral("%1").arg(code, kVerificationCodeLength, 10, QLatin1Char('0'));
}

} // namespace Simulated::PairingSettings
