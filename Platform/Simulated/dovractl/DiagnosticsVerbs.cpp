/*
 * Sets the status and enhanced numbers of the simulated diagnostics session, both together in one
 * call.
 */
#include "Verbs.h"

#include "../SimulatedDiagnosticsSessionService.h"

#include <limits>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("diagnostics session STATUS ENHANCED");

int number(const QString& text, const QString& what)
{
    // The limits are those of int itself, so negative numbers pass and the cast loses nothing.
    return int(integer(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), what));
}

void diagnostics(Context& context, const QStringList& args)
{
    if (args.value(0) != QLatin1String("session") || args.size() != 3)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    const int status = number(args.at(1), QStringLiteral("STATUS"));
    const int enhanced = number(args.at(2), QStringLiteral("ENHANCED"));
    // The result reads the other way round from a Boolean: a value is the reason for refusal, and
    // an empty optional means the state was set.
    if (const std::optional<QString> refusal = context.platform().diagnosticsSession().setState(status, enhanced))
        throw Failure(*refusal);
}

} // namespace

void addDiagnosticsVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("diagnostics"), kUsage, diagnostics});
}

} // namespace Dovractl
