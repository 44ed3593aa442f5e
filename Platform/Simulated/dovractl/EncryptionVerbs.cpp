/*
 * Drives the simulated disk encryption and what surrounds it: recovery mechanisms and users, the
 * trust circle and automatic login. Each handler picks a form by its first word and word count,
 * checks the remaining words, and makes one service call wrapped in check(), which turns a false
 * result into a Failure. The encryption verb reaches beyond its own service: recovery users and
 * institutional recovery belong to the directory, and fail-next to disk management. show() gathers
 * what it needs from the encryption service and the directory before it prints.
 */
#include "Verbs.h"

#include "../SimulatedAdministrationLibrary.h"
#include "../SimulatedDirectoryService.h"
#include "../SimulatedDiskManagement.h"
#include "../SimulatedDiskEncryptionService.h"
#include "../SimulatedTrustCircle.h"


namespace Dovractl {

namespace {

using Service = Simulated::SimulatedDiskEncryptionService;

const QString kEncryptionUsage = QStringLiteral(
    "encryption on|off | encryption show | encryption convert encrypt|decrypt [--seconds N]"
    " | encryption pause battery|thermal|unknown | encryption resume|finish | encryption escrow allowed|denied"
    " | encryption mechanisms [personal] [institutional] [devicemanagement] | encryption name NAME"
    " | encryption recovery list | encryption institutional on|off | encryption fail-next decrypt|encrypt");
const QString kTrustUsage = QStringLiteral("trust sync on|off | trust peers N");
const QString kLoginUsage = QStringLiteral("login autologin NAME|none");

// Marked noreturn because callers go on as if the words were right: login reads args.at(1)
// straight after its test, which holds only because this call never comes back.
[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

// The error must stay a reference. Callers write check(call(&error), error), where the call that
// fills the text is itself an argument; the reference sees the text whichever argument is
// evaluated first, whereas a copy could be made while it is still empty.
void check(bool done, const QString& error)
{
    if (!done)
        throw Failure(error);
}

QString substateName(Service::Substate substate)
{
    switch (substate) {
    case Service::Substate::running: return QStringLiteral("running");
    case Service::Substate::pausedOnBattery: return QStringLiteral("paused on battery");
    case Service::Substate::pausedThermal: return QStringLiteral("paused thermal");
    // The unknown reason shows as plain "paused", although the pause form takes it as the word
    // unknown.
    case Service::Substate::pausedUnknown: return QStringLiteral("paused");
    }
    return QString();
}

// Never prints a key: only which mechanisms have one, and the recovery users.
void show(Service& service, const Simulated::SimulatedDirectoryService& directory)
{
    // The reads come first and the printing after them, so a failure in any of them gives an error
    // and no half-finished report.
    QString error;
    const auto status = service.readStatus(&error);
    if (!status)
        throw Failure(error);
    requireReadable(service.recoveryKeysFile());
    const std::optional<Service::Conversion> conversion = service.conversion(&error);
    // An empty optional is a normal answer here, since no conversion may be under way. Only the
    // error text separates that from a failed read, so the test is on the text and not on the
    // optional.
    if (!error.isEmpty())
        throw Failure(error);
    // An empty list is likewise a valid answer, so again the error text decides.
    const auto recovery = directory.recoveryUsers(&error);
    if (!error.isEmpty())
        throw Failure(error);
    QStringList keys;
    // The mechanisms are tested in this fixed order, so the keys are listed the same way however
    // they were set.
    for (auto mechanism : {Platform::RecoveryMechanism::personal, Platform::RecoveryMechanism::institutional,
                           Platform::RecoveryMechanism::deviceManagement}) {
        if (status->mechanisms.testFlag(mechanism))
            keys.append(Service::mechanismName(mechanism));
    }
    print({QStringLiteral("enabled"), status->enabled ? QStringLiteral("on") : QStringLiteral("off")});
    print({QStringLiteral("escrow"), status->escrowAllowed ? QStringLiteral("allowed") : QStringLiteral("denied")});
    print({QStringLiteral("keys"), keys.isEmpty() ? Field(QStringLiteral("-")) : Field::list(keys)});
    QStringList recoveryUsers;
    for (const auto kind : recovery)
        recoveryUsers.append(Simulated::SimulatedDirectoryService::recoveryKindName(kind));
    print({QStringLiteral("recovery users"),
           recoveryUsers.isEmpty() ? Field(QStringLiteral("-")) : Field::list(recoveryUsers)});
    // Milliseconds are rounded up to whole seconds: 1 and 1000 both give "1 s left", and 1001
    // gives 2. A conversion with time remaining therefore never shows 0.
    if (conversion)
        print({QStringLiteral("conversion"),
               conversion->kind == Service::ConversionKind::encrypt ? QStringLiteral("encrypt") : QStringLiteral("decrypt"),
               substateName(conversion->substate),
               QStringLiteral("%1 s left").arg((conversion->remainingMilliseconds + 999) / 1000)});
    else
        print({QStringLiteral("conversion"), QStringLiteral("-")});
}

void encryption(Context& context, const QStringList& args)
{
    Service& service = context.platform().diskEncryption();
    const QString sub = args.value(0);
    QString error;
    // One test admits both words, and the comparison with on then gives the value to set, so off
    // arrives as false.
    if ((sub == QLatin1String("on") || sub == QLatin1String("off")) && args.size() == 1) {
        check(service.setEnabled(sub == QLatin1String("on"), &error), error);
    } else if (sub == QLatin1String("show") && args.size() == 1) {
        show(service, context.platform().directory());
    } else if (sub == QLatin1String("convert") && (args.size() == 2 || args.size() == 4)) {
        const QString kind = args.at(1);
        if (kind != QLatin1String("encrypt") && kind != QLatin1String("decrypt"))
            throw Failure(QStringLiteral("a conversion encrypts or decrypts, not %1").arg(kind));
        // Holds when no --seconds is given. The count is then two words, and with the option it is
        // four, so a lone --seconds falls through to the usage failure.
        qint64 seconds = Service::kDefaultConversionSeconds;
        if (args.size() == 4) {
            if (args.at(2) != QLatin1String("--seconds"))
                usage(kEncryptionUsage);
            // The qualified name is needed because the local variable seconds hides the function
            // of the same name.
            seconds = Dovractl::seconds(args.at(3), QStringLiteral("SECONDS"));
        }
        check(service.startConversion(kind == QLatin1String("encrypt") ? Service::ConversionKind::encrypt
                                                                        : Service::ConversionKind::decrypt,
                                      seconds, &error),
              error);
    } else if (sub == QLatin1String("pause") && args.size() == 2) {
        const QString reason = args.at(1);
        // Starts at the unknown reason, so the word unknown needs no branch of its own. Any word
        // outside the three throws before the service is asked to pause.
        Service::Substate substate = Service::Substate::pausedUnknown;
        if (reason == QLatin1String("battery"))
            substate = Service::Substate::pausedOnBattery;
        else if (reason == QLatin1String("thermal"))
            substate = Service::Substate::pausedThermal;
        else if (reason != QLatin1String("unknown"))
            throw Failure(QStringLiteral("a conversion pauses for battery, thermal or unknown, not %1").arg(reason));
        check(service.pauseConversion(substate, &error), error);
    } else if (sub == QLatin1String("resume") && args.size() == 1) {
        check(service.resumeConversion(&error), error);
    } else if (sub == QLatin1String("finish") && args.size() == 1) {
        check(service.finishConversion(&error), error);
    } else if (sub == QLatin1String("escrow") && args.size() == 2) {
        const QString value = args.at(1);
        if (value != QLatin1String("allowed") && value != QLatin1String("denied"))
            throw Failure(QStringLiteral("escrow is allowed or denied, not %1").arg(value));
        check(service.setEscrowAllowed(value == QLatin1String("allowed"), &error), error);
    } else if (sub == QLatin1String("mechanisms")) {
        // The set is built from nothing and handed over whole, so mechanisms that are not named
        // are left out, and naming none passes an empty set. Repeating a name changes nothing,
        // because the flags are combined with OR. An unknown name throws before the service is
        // called.
        Platform::RecoveryMechanisms mechanisms;
        for (const QString& name : args.mid(1)) {
            const std::optional<Platform::RecoveryMechanism> mechanism = Service::mechanismNamed(name);
            if (!mechanism)
                throw Failure(QStringLiteral("unknown recovery mechanism %1 (personal, institutional, devicemanagement)")
                                  .arg(name));
            mechanisms |= *mechanism;
        }
        check(service.setMechanisms(mechanisms, &error), error);
    } else if (sub == QLatin1String("recovery") && args.size() == 2 && args.at(1) == QLatin1String("list")) {
        const auto users = context.platform().directory().recoveryUsers(&error);
        if (!error.isEmpty())
            throw Failure(error);
        for (const auto kind : users)
            print({Simulated::SimulatedDirectoryService::recoveryKindName(kind)});
    } else if (sub == QLatin1String("institutional") && args.size() == 2) {
        // Goes to the directory and not to the encryption service, as do the recovery users.
        check(context.platform().directory().setInstitutionalRecoveryAvailable(parseOnOff(args.at(1)), &error), error);
    } else if (sub == QLatin1String("fail-next") && args.size() == 2) {
        const QString kind = args.at(1);
        if (kind != QLatin1String("encrypt") && kind != QLatin1String("decrypt"))
            throw Failure(QStringLiteral("a conversion encrypts or decrypts, not %1").arg(kind));
        // The flag tells which kind of start is to fail: true for encrypt, false for decrypt.
        check(context.platform().diskManagement().failNextStart(kind == QLatin1String("encrypt"), &error), error);
    } else if (sub == QLatin1String("name") && args.size() == 2) {
        // Trimming serves this test alone: a name of nothing but spaces is refused, while the
        // untrimmed word is what gets passed on.
        if (args.at(1).trimmed().isEmpty())
            throw Failure(QStringLiteral("a volume name cannot be empty"));
        check(service.setVolumeName(text(args.at(1), QStringLiteral("NAME")), &error), error);
    } else {
        usage(kEncryptionUsage);
    }
}

void trust(Context& context, const QStringList& args)
{
    auto& circle = context.platform().trustCircle();
    QString error;
    // The size is tested first in both conditions, so at(0) is not reached with an empty list.
    if (args.size() == 2 && args.at(0) == QLatin1String("sync"))
        check(circle.setSecrelleSyncEnabled(parseOnOff(args.at(1)), &error), error);
    else if (args.size() == 2 && args.at(0) == QLatin1String("peers"))
        check(circle.setTrustedPeers(nonNegative(args.at(1), QStringLiteral("N")), &error), error);
    else
        usage(kTrustUsage);
}

void login(Context& context, const QStringList& args)
{
    if (args.size() != 2 || args.at(0) != QLatin1String("autologin"))
        usage(kLoginUsage);
    // The word none is reserved and gives an empty optional, so it cannot be used as a user's name
    // here. The explicit optional type is needed because nullopt and a plain QString share no
    // common type for the conditional.
    const std::optional<QString> user =
        args.at(1) == QLatin1String("none") ? std::nullopt : std::optional<QString>(checkedName(args.at(1), u"user"_qs));
    QString error;
    check(context.platform().administration().setAutomaticLoginUser(user, &error), error);
}

} // namespace

void addEncryptionVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("encryption"), kEncryptionUsage, encryption});
    table.push_back({QStringLiteral("trust"), kTrustUsage, trust});
    table.push_back({QStringLiteral("login"), kLoginUsage, login});
}

} // namespace Dovractl
