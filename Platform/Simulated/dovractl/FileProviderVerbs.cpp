/*
 * Registers the fileprovider verb, which adds, removes or lists the domains held by the platform's
 * file-provider service. The first word and the argument count choose the branch together, so a
 * known word with the wrong number of arguments ends in the usage failure.
 */
#include "Verbs.h"

#include "../SimulatedFileProviderService.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "fileprovider add DOMAIN_ID DISPLAY_NAME | fileprovider remove DOMAIN_ID | fileprovider list");

// One domain a line: identifier, a tab, the display name; sorted by identifier.
void fileprovider(Context& context, const QStringList& args)
{
    auto& service = context.platform().fileProvider();
    // value(0) yields an empty string for an empty list, so a bare call falls through to the usage
    // failure instead of reading out of range.
    const QString sub = args.value(0);
    QString error;
    if (sub == QLatin1String("add") && args.size() == 3) {
        if (!service.addDomain(args.at(1), text(args.at(2), QStringLiteral("DISPLAY_NAME")), &error))
            throw Failure(error);
    } else if (sub == QLatin1String("remove") && args.size() == 2) {
        if (!service.removeDomain(args.at(1), &error))
            throw Failure(error);
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        const auto domains = service.domains(&error);
        if (!domains)
            throw Failure(error);
        QStringList identifiers = domains->keys();
        identifiers.sort();
        for (const QString& identifier : std::as_const(identifiers))
            print({identifier, domains->value(identifier).displayName});
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addFileProviderVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("fileprovider"), kUsage, fileprovider});
}

} // namespace Dovractl
