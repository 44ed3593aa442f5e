#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QString>

namespace Simulated::PairingSettings {

// Where the developer-tools pane keeps the code a pairing accepts: its own defaults domain.
inline const QString kDomain = QStringLiteral("com.orvane.preference.security");
inline const QString kVerificationCodeKey = QStringLiteral("expectedVerificationCode");
inline constexpr int kVerificationCodeLength = 6;

// Whether the text is a verification code: exactly six decimal digits.
SENTIVA_SIMULATED_EXPORT bool isVerificationCode(const QString& text);
// Six digits drawn from the system's random source.
QString randomVerificationCode();

} // namespace Simulated::PairingSettings
