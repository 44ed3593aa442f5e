/*
 * Lets the command line store one on/off system override or print those stored, with a refusal
 * from the platform thrown as a Failure.
 */
#include "Verbs.h"

#include "../SimulatedSystemOverrides.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("override set KEY on|off | override list");

// The system overrides: set one, or list them one a line (key, tab, on or off).
void systemOverride(Context& context, const QStringList& args)
{
    auto& overrides = context.platform().systemOverrides();
    // value(0) gives an empty string when there are no arguments, so a bare "override" reaches the
    // usage message instead of an out-of-range access.
    if (args.value(0) == QLatin1String("set") && args.size() == 3) {
        const bool on = parseOnOff(args.at(2));
        QString error;
        if (!overrides.setOverride(args.at(1), on, &error))
            throw Failure(error);
    } else if (args.value(0) == QLatin1String("list") && args.size() == 1) {
        // overrides() has no way to report an error, so an unreadable file must be stopped before
        // the map is read.
        requireReadable(overrides.stateFile());
        const QMap<QString, bool> states = overrides.overrides();
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            print({it.key(), it.value() ? QStringLiteral("on") : QStringLiteral("off")});
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addOverrideVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("override"), kUsage, systemOverride});
}

} // namespace Dovractl
