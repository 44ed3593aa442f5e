#include "Verbs.h"

#include "../SimulatedDefaults.h"
#include "../SimulatedDeviceFacts.h"
#include "../SimulatedDeviceLocatingService.h"
#include "../StateFile.h"

namespace Dovractl {

namespace {

void device(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("device set NAME VALUE");
    expectArgs(args, 3, 3, usage);
    if (args.at(0) != QLatin1String("set"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    const QString& name = args.at(1);
    if (name.isEmpty() || Simulated::hasControlCharacters(name))
        throw Failure(QStringLiteral("NAME must be a plain, non-empty name"));
    // on/off and true/false are Booleans, numbers are numbers, anything else is text.
    const QString& text = args.at(2);
    const QVariant value = text == QLatin1String("on") || text == QLatin1String("off")
                               ? QVariant(text == QLatin1String("on"))
                               : Simulated::parsePreferenceValue(text);
    if (!context.platform().deviceFacts().setFact(name, value))
        throw Failure(QStringLiteral("cannot write the device facts"));
}

void deviceLocating(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("devicelocating on|off");
    expectArgs(args, 1, 1, usage);
    if (!context.platform().deviceLocating().setEnabled(parseOnOff(args.at(0))))
        throw Failure(QStringLiteral("cannot write the device-locating state"));
}

} // namespace

void addDeviceVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("device"), QStringLiteral("device set NAME VALUE"), device});
    table.push_back({QStringLiteral("devicelocating"), QStringLiteral("devicelocating on|off"), deviceLocating});
}

} // namespace Dovractl
