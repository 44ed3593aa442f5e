/*
 * Reads and changes the simulated device registry: the credential manager's state, the processor
 * trace device and a simulated restart. credmgr reads the whole state, alters one field and writes
 * the whole back, while trace hands its parsed numbers to a separate registry setter for each
 * form. The show form of both verbs prints one named value or group a line and returns before the
 * write path. Numbers pass through number() or word(), which check the range before a setter is
 * called.
 */
#include "Verbs.h"

#include "../StoredValue.h"

#include "../SimulatedDeviceRegistry.h"

#include <limits>

namespace Dovractl {

namespace {

const QString kCredmgrUsage =
    QStringLiteral("credmgr register on|off | credmgr status WORD | credmgr profile N | credmgr show");
const QString kTraceUsage = QStringLiteral(
    "trace register on|off | trace caps PRODUCTION DEVELOPMENT FLAGS | trace show | "
    "trace buffer ALLOCATED REQUESTED [--size N]");
const QString kRestartUsage = QStringLiteral("restart        simulated restart: the requested trace buffer becomes allocated");

// A number as C writes it (decimal, or hexadecimal after "0x"), within the bounds.
qint64 number(const QString& text, qint64 min, qint64 max, const QString& what)
{
    // The final true asks for the hexadecimal form as well; the seed and diagnostics verbs leave
    // it out of their calls to integer.
    return integer(text, min, max, what, true);
}

std::uint32_t word(const QString& text, const QString& what)
{
    // The upper bound is the largest 32-bit value, so the cast cannot cut anything off: 0xFFFFFFFF
    // is accepted, while 0x100000000 and -1 are refused.
    return std::uint32_t(number(text, 0, 0xFFFFFFFFLL, what));
}

void credmgr(Context& context, const QStringList& args)
{
    auto& registry = context.platform().deviceRegistry();
    QString error;
    std::optional<Simulated::SimulatedDeviceRegistry::CredentialManager> state = registry.credentialManager(&error);
    // The state is read before the words are looked at, because show prints it and the other forms
    // build on it. An unreadable state therefore fails even a command with wrong words.
    if (!state)
        throw Failure(error);
    const QString sub = args.value(0);
    if (sub == QLatin1String("show") && args.size() == 1) {
        print({QStringLiteral("registered"), state->registered ? QStringLiteral("on") : QStringLiteral("off")});
        print({QStringLiteral("version"), QString::number(state->version)});
        // Printed in hexadecimal with its prefix, so 255 shows as 0xff, a form that credmgr status
        // takes back.
        print({QStringLiteral("status"), QStringLiteral("0x") + QString::number(state->status, 16)});
        print({QStringLiteral("profile"), QString::number(state->profile)});
        return;
    }
    // The remaining forms all take one value after the sub-verb, so this single test covers the
    // at(1) calls below.
    if (args.size() != 2)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kCredmgrUsage);
    if (sub == QLatin1String("register"))
        state->registered = parseOnOff(args.at(1));
    else if (sub == QLatin1String("status"))
        state->status = word(args.at(1), QStringLiteral("the status word"));
    else if (sub == QLatin1String("profile"))
        state->profile = word(args.at(1), QStringLiteral("the profile"));
    else
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kCredmgrUsage);
    // The struct is written back whole. Fields that the command did not name keep the values read
    // at the top, which is why the read must come first.
    if (!registry.setCredentialManager(*state, &error))
        throw Failure(error);
}

void trace(Context& context, const QStringList& args)
{
    auto& registry = context.platform().deviceRegistry();
    QString error;
    const QString sub = args.value(0);
    bool written = true;
    if (sub == QLatin1String("show") && args.size() == 1) {
        const std::optional<Simulated::SimulatedDeviceRegistry::TraceDevice> device = registry.traceDevice(&error);
        if (!device)
            throw Failure(error);
        // Each a whole number, "-" when there is none; one of another kind is said (the verb fails).
        namespace Stored = Simulated::StoredValue;
        const QString file = context.platform().machine().path(
            QStringLiteral("devices/%1.plist").arg(Simulated::SimulatedDeviceRegistry::kProcessorTraceClass));
        // Turns a missing number into "-" instead of 0, so that a stored zero and an absent key
        // look different in the output.
        const auto value = [&](const QVariantMap& in, const QString& key) {
            const std::optional<qint64> found = Stored::integer(in.value(key), file, key);
            return found ? QString::number(*found) : QStringLiteral("-");
        };
        // The capabilities are a dictionary nested in the device's properties. When it is absent
        // an empty map stands in, and the three capability fields then each print "-".
        const QVariantMap capabilities =
            Stored::dictionary(device->properties.value(Simulated::SimulatedDeviceRegistry::kCapabilitiesKey), file,
                               Simulated::SimulatedDeviceRegistry::kCapabilitiesKey)
                .value_or(QVariantMap());
        print({QStringLiteral("registered"), device->registered ? QStringLiteral("on") : QStringLiteral("off")});
        print({QStringLiteral("allocated"), value(device->properties, Simulated::SimulatedDeviceRegistry::kAllocatedKey)});
        print({QStringLiteral("requested"), value(device->properties, Simulated::SimulatedDeviceRegistry::kRequestedKey)});
        // The size comes from a plain member of the device and not from the properties, so this
        // line prints a number and has no "-" form.
        print({QStringLiteral("size"), QString::number(device->bufferSize)});
        print({QStringLiteral("capabilities"),
                          value(capabilities, Simulated::SimulatedDeviceRegistry::kProductionKey),
                          value(capabilities, Simulated::SimulatedDeviceRegistry::kDevelopmentKey),
                          value(capabilities, Simulated::SimulatedDeviceRegistry::kFlagsKey)});
        return;
    }
    if (sub == QLatin1String("register") && args.size() == 2) {
        written = registry.setTraceRegistered(parseOnOff(args.at(1)), &error);
    } else if (sub == QLatin1String("caps") && args.size() == 4) {
        // All three words are parsed before the setter runs, so a bad FLAGS leaves the
        // capabilities as they were. The first two are limited to 0 or 1.
        const qint64 production = number(args.at(1), 0, 1, QStringLiteral("PRODUCTION"));
        const qint64 development = number(args.at(2), 0, 1, QStringLiteral("DEVELOPMENT"));
        const qint64 flags = number(args.at(3), 0, std::numeric_limits<qint64>::max(), QStringLiteral("FLAGS"));
        written = registry.setTraceCapabilities(production, development, flags, &error);
    } else if (sub == QLatin1String("buffer") && (args.size() == 3 || (args.size() == 5 && args.at(3) == QLatin1String("--size")))) {
        const qint64 max = std::numeric_limits<qint64>::max();
        // ALLOCATED and REQUESTED may go down to -1, while the size given with --size stops at 0.
        const qint64 allocated = number(args.at(1), -1, max, QStringLiteral("ALLOCATED"));
        const qint64 requested = number(args.at(2), -1, max, QStringLiteral("REQUESTED"));
        // Stays empty unless --size is given, so the registry can tell "no size named" from a size
        // of 0.
        std::optional<qint64> size;
        if (args.size() == 5)
            size = number(args.at(4), 0, max, QStringLiteral("the size"));
        written = registry.setTraceBuffer(allocated, requested, size, &error);
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kTraceUsage);
    }
    // The common exit for the three writing forms: each has set written from its setter, and error
    // holds that setter's message.
    if (!written)
        throw Failure(error);
}

void restart(Context& context, const QStringList& args)
{
    expectArgs(args, 0, 0, QStringLiteral("restart"));
    QString error;
    if (!context.platform().deviceRegistry().restart(&error))
        throw Failure(error);
}

} // namespace

void addDeviceRegistryVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("credmgr"), kCredmgrUsage, credmgr});
    table.push_back({QStringLiteral("trace"), kTraceUsage, trace});
    table.push_back({QStringLiteral("restart"), kRestartUsage, restart});
}

} // namespace Dovractl
