/*
 * Turns the konsa command line into reads and writes of consent records. The dispatcher strips the
 * subcommand and hands the rest to a lister, a setter or a resetter, which check the words before
 * they call the service, so a malformed command stores nothing. Both writers pass the service's
 * result through one check that turns anything but Done into a Failure, and shared helpers convert
 * between command words and stored numbers.
 */
#include "Verbs.h"

#include "../SimulatedKonsaService.h"

#include "Platform/SafeText.h"

#include <limits>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "konsa list [SERVICE] | konsa set SERVICE SUBJECT none|full|limited|addonly [--path] [--indirect BUNDLE_ID] "
    "[--fileprovider DOMAIN_ID] [--managed] [--standard-user] [--version N] | konsa reset SERVICE SUBJECT [--path]");

// The one consent service whose records name a file-provider domain as their indirect object.
const QString kFileProviderDomainService = QStringLiteral("kKonsaServiceFileProviderDomain");

[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

struct ValueWord {
    const char* word;
    int value;
};
// One table serves both parseValue and valueWord, so a word added here is accepted by set and
// printed by list; the texts of kUsage and of the parse failure have to be changed by hand.
constexpr ValueWord kValueWords[] = {
    {"none", Platform::kKonsaAuthorizationNone},
    {"full", Platform::kKonsaAuthorizationFull},
    {"limited", Platform::kKonsaAuthorizationLimited},
    {"addonly", Platform::kKonsaAuthorizationAddOnly},
};

// Matches the word exactly, with case: "full" gives kKonsaAuthorizationFull, while "Full" fails.
int parseValue(const QString& word)
{
    for (const auto& v : kValueWords)
        if (word == QLatin1String(v.word))
            return v.value;
    throw Failure(QStringLiteral("unknown value %1 (expected none, full, limited or addonly)").arg(Platform::SafeText::quoted(word)));
}

// A number without a word is printed as it is, so list can still show a record holding a value
// that set does not offer.
QString valueWord(int value)
{
    for (const auto& v : kValueWords)
        if (v.value == value)
            return QString::fromLatin1(v.word);
    return QString::number(value);
}

QString typeWord(int type)
{
    switch (type) {
    case Platform::kKonsaIdentityBundleIdentifier:
        return QStringLiteral("bundle");
    case Platform::kKonsaIdentityPath:
        return QStringLiteral("path");
    case Platform::kKonsaIdentityHosted:
        return QStringLiteral("hosted");
    case Platform::kKonsaIdentityFileProvider:
        return QStringLiteral("fileprovider");
    default:
        return QString::number(type);
    }
}

void checkService(const QString& service)
{
    if (!Simulated::SimulatedKonsaService::isValidServiceName(service))
        throw Failure(QStringLiteral("unknown consent service %1").arg(Platform::SafeText::quoted(service)));
}

// Without --path the subject may not be empty or hold a slash or a space, so a path given by
// mistake, such as /usr/bin/x, is refused instead of being stored as a bundle identifier. With it,
// the one demand is a leading slash; nothing here asks whether the file exists.
Platform::KonsaIdentity subjectOf(const QString& subject, bool byPath)
{
    if (byPath) {
        if (!subject.startsWith(QLatin1Char('/')))
            throw Failure(QStringLiteral("a path subject must be an absolute path, got %1").arg(Platform::SafeText::quoted(subject)));
        return {subject, Platform::kKonsaIdentityPath};
    }
    if (subject.isEmpty() || subject.contains(QLatin1Char('/')) || subject.contains(QLatin1Char(' ')))
        throw Failure(QStringLiteral("%1 is not a bundle identifier (use --path for a path)").arg(Platform::SafeText::quoted(subject)));
    return {subject, Platform::kKonsaIdentityBundleIdentifier};
}

// Anything short of a stored and announced change is a failure (a change that was stored but
// not announced says so).
void checkResult(Simulated::SimulatedKonsaService& konsa, Simulated::SimulatedKonsaService::WriteResult result)
{
    // The write has already run as an argument of this call, so lastError() is read straight after
    // it and before another operation on the service.
    if (result != Simulated::SimulatedKonsaService::WriteResult::Done)
        throw Failure(konsa.lastError());
}

void list(Simulated::SimulatedKonsaService& konsa, const QStringList& args)
{
    if (args.size() > 1)
        usage();
    // Left empty when no service is named; a named one is checked first, so a mistyped service
    // gives a failure and not an empty listing.
    std::optional<QString> service;
    if (!args.isEmpty()) {
        checkService(args.first());
        service = args.first();
    }
    QString error;
    const auto records = konsa.allRecords(service, &error);
    // Failure is told by the error text, not by the returned records: an empty result without a
    // text prints nothing and succeeds.
    if (!error.isEmpty())
        throw Failure(error);
    for (const auto& record : records) {
        QStringList flags;
        if (record->nonModifiable)
            flags << QStringLiteral("managed");
        if (record->allowStandardUserToSetSystemService)
            flags << QStringLiteral("standard-user");
        // A record may lack a subject; the default identity stands in so that the line keeps its
        // six fields.
        const auto& subject = record->subject.value_or(Platform::KonsaIdentity{});
        print({record->service, subject.identifier, typeWord(subject.type), valueWord(record->authorizationValue),
               flags.isEmpty() ? QStringLiteral("-") : flags.join(QLatin1Char(',')),
               record->indirectObject ? record->indirectObject->identifier : QStringLiteral("-")});
    }
}

// Takes its own copy of the arguments and consumes it from the front, so options may stand before,
// between or after the three positional words. --indirect and --fileprovider fill the same member,
// so the later one wins.
void set(Simulated::SimulatedKonsaService& konsa, QStringList args)
{
    Simulated::SimulatedKonsaService::StoredRecord record;
    bool byPath = false;
    QStringList positional;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--path")) {
            byPath = true;
        } else if (arg == QLatin1String("--managed")) {
            record.managed = true;
        } else if (arg == QLatin1String("--standard-user")) {
            record.allowStandardUser = true;
        } else if (arg == QLatin1String("--version")) {
            if (args.isEmpty())
                usage();
            record.version = int(integer(args.takeFirst(), 1, std::numeric_limits<int>::max(), QStringLiteral("--version")));
        } else if (arg == QLatin1String("--indirect")) {
            if (args.isEmpty())
                usage();
            record.indirectObject = subjectOf(args.takeFirst(), false);
        } else if (arg == QLatin1String("--fileprovider")) {
            if (args.isEmpty())
                usage();
            record.indirectObject = Platform::KonsaIdentity{checkedName(args.takeFirst(), QStringLiteral("domain identifier")),
                                                            Platform::kKonsaIdentityFileProvider};
        } else if (arg.startsWith(QLatin1String("--"))) {
            usage();
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 3)
        usage();
    checkService(positional.at(0));
    record.service = positional.at(0);
    // Checked after the loop, because the service may follow the option on the command line and is
    // known for certain once the positional words are counted.
    const bool towardsDomain = record.indirectObject && record.indirectObject->type == Platform::kKonsaIdentityFileProvider;
    if (towardsDomain && record.service != kFileProviderDomainService)
        throw Failure(QStringLiteral("--fileprovider is only for %1").arg(kFileProviderDomainService));
    record.subject = subjectOf(positional.at(1), byPath);
    record.value = parseValue(positional.at(2));
    checkResult(konsa, konsa.put(record));
}

void reset(Simulated::SimulatedKonsaService& konsa, const QStringList& args)
{
    // Unlike in set, --path counts only as the third argument, after the subject.
    const bool byPath = args.size() == 3 && args.at(2) == QLatin1String("--path");
    if (args.size() != 2 && !byPath)
        usage();
    checkService(args.at(0));
    checkResult(konsa, konsa.remove(args.at(0), subjectOf(args.at(1), byPath)));
}

void konsa(Context& context, const QStringList& args)
{
    auto& service = context.platform().konsa();
    const QString sub = args.value(0);
    if (sub == QLatin1String("list"))
        list(service, args.mid(1));
    else if (sub == QLatin1String("set"))
        set(service, args.mid(1));
    else if (sub == QLatin1String("reset"))
        reset(service, args.mid(1));
    else
        usage();
}

} // namespace

void addKonsaVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("konsa"), kUsage, konsa});
}

} // namespace Dovractl
