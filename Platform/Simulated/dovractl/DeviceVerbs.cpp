/*
 * Sets single facts about the simulated device and switches device locating on or off. Both
 * handlers require their exact number of words, convert the value and pass it to a platform
 * service. A failed write becomes a Failure whose message first says which state could not be
 * written.
 */
#include "Verbs.h"

#include "../SimulatedDefaults.h"
#include "../SimulatedDeviceFacts.h"
#include "../SimulatedDeviceLocatingService.h"

namespace Dovractl {

namespace {

void device(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("device set NAME VALUE");
    expectArgs(args, 3, 3, usage);
    if (args.at(0) != QLatin1String("set"))
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    const QString name = checkedName(args.at(1), QStringLiteral("NAME"));
    // on/off and true/false are Booleans, numbers are numbers, anything else is text.
    const QString value = text(args.at(2), QStringLiteral("VALUE"), true);
    QString error;
    // The words on and off become Booleans here, off because its comparison with on is false. Any
    // other word goes to parsePreferenceValue, which picks the type. The fact's type thus depends
    // on how the value is spelled, not on the fact's name.
    if (!context.platform().deviceFacts().setFact(name,
                                                  value == QLatin1String("on") || value == QLatin1String("off")
                                                      ? QVariant(value == QLatin1String("on"))
                                                      : Simulated::parsePreferenceValue(value),
                                                  &error))
        throw Failure(QStringLiteral("cannot write the device facts: ") + error);
}

void deviceLocating(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral("devicelocating on|off");
    expectArgs(args, 1, 1, usage);
    QString error;
    // A word that parseOnOff refuses stops the verb before the service is called.
    if (!context.platform().deviceLocating().setEnabled(parseOnOff(args.at(0)), &error))
        throw Failure(QStringLiteral("cannot write the device-locating state: ") + error);
}

} // namespace

void addDeviceVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("device"), QStringLiteral("device set NAME VALUE"), device});
    table.push_back({QStringLiteral("devicelocating"), QStringLiteral("devicelocating on|off"), deviceLocating});
}

} // namespace Dovractl
