/*
 * Sets the machine's security state: accessory security settings, the hardened mode and integrity
 * protection. Each verb has its own handler, which checks the words, calls one platform object and
 * throws the error text if the call returns false. The bastra verb can also print the manager's
 * state, and can make the manager refuse requests.
 */
#include "Verbs.h"

#include "../SimulatedAccessorySecuritySettings.h"
#include "../SimulatedHardenedModeManager.h"
#include "../SimulatedIntegrityProtection.h"

namespace Dovractl {

namespace {

const QString kAccessoriesUsage = QStringLiteral("accessories available|unavailable [--status TEXT]");
const QString kBastraUsage = QStringLiteral("bastra on|off | bastra show | bastra refuse on|off");
const QString kIntegrityUsage = QStringLiteral("integrity on|off");

[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

void accessories(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    // Two forms are valid: the word alone, or the word, --status and a text. "accessories
    // available --status" has two arguments, fits neither and gets the usage message.
    const bool withStatus = args.size() == 3 && args.at(1) == QLatin1String("--status");
    if ((sub != QLatin1String("available") && sub != QLatin1String("unavailable")) || (args.size() != 1 && !withStatus))
        usage(kAccessoriesUsage);
    const bool available = sub == QLatin1String("available");
    auto& settings = context.platform().accessorySecurity();
    QString error;
    bool written = false;
    if (withStatus) {
        // Availability and text go in as one state, so a single write covers both.
        written = settings.setState({available, text(args.at(2), QStringLiteral("the status text"), true)}, &error);
    } else {
        written = settings.setAvailable(available, &error);  // the status text stays
    }
    if (!written)
        throw Failure(error);
}

// on|off: the mode as the computer starts with it; show: the mode, a pending request and whether a
// restart was requested; refuse: the manager refuses (or takes) the pane's requests.
void bastra(Context& context, const QStringList& args)
{
    auto& manager = context.platform().hardenedMode();
    QString error;
    if (args.size() == 1 && args.at(0) == QLatin1String("show")) {
        // describe() gives no error text, only an empty optional, so the message is a fixed one.
        const std::optional<QStringList> lines = manager.describe();
        if (!lines)
            throw Failure(QStringLiteral("cannot read the hardened-mode state"));
        for (const QString& line : *lines)
            print({line});
        return;
    }
    // Handled before the plain on|off form, which has a single argument. Here the switch is the
    // second word: "bastra refuse on" turns refusing on and leaves the mode alone.
    if (args.size() == 2 && args.at(0) == QLatin1String("refuse")) {
        if (!manager.setRefusingRequests(parseOnOff(args.at(1)), &error))
            throw Failure(error);
        return;
    }
    // Whatever matched neither form above ends here, so "bastra show now" is refused for its
    // count, and a single unknown word is left to parseOnOff.
    expectArgs(args, 1, 1, kBastraUsage);
    if (!manager.setEnabled(parseOnOff(args.at(0)), &error))
        throw Failure(error);
}

// Vernok: off allows every flag of the configuration.
void integrity(Context& context, const QStringList& args)
{
    expectArgs(args, 1, 1, kIntegrityUsage);
    QString error;
    // parseOnOff runs before setEnabled is entered, so a word it refuses by throwing changes
    // nothing.
    if (!context.platform().integrityProtection().setEnabled(parseOnOff(args.at(0)), &error))
        throw Failure(error);
}

} // namespace

void addSecurityVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("accessories"), kAccessoriesUsage, accessories});
    table.push_back({QStringLiteral("bastra"), kBastraUsage, bastra});
    table.push_back({QStringLiteral("integrity"), kIntegrityUsage, integrity});
}

} // namespace Dovractl
