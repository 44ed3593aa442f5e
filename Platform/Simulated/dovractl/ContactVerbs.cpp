/*
 * Handles the contact verb: one form writes a single contact to the simulated contact store, the
 * other prints what the store holds. addContactVerbs puts the handler in the verb table, and both
 * refused arguments and store errors leave it as a Failure.
 */
#include "Verbs.h"

#include "../SimulatedContactStore.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("contact add ID GIVEN FAMILY [--phone N]... [--email E]... | contact list");

// One contact a line: identifier, given name, family name, phone numbers and e-mail addresses
// (each list comma-separated), tab-separated.
void contact(Context& context, const QStringList& args)
{
    auto& store = context.platform().contacts();
    const QString sub = args.value(0);
    // After the four fixed words come option and value pairs, so the count must be even: add ID
    // GIVEN FAMILY --phone 5 is six words. An option without its value makes it odd and gets the
    // usage failure, which also keeps args.at(i + 1) below in range.
    if (sub == QLatin1String("add") && args.size() >= 4 && args.size() % 2 == 0) {
        Platform::Contact added{checkedName(args.at(1), QStringLiteral("ID")), text(args.at(2), QStringLiteral("GIVEN"), true), {},
                                text(args.at(3), QStringLiteral("FAMILY"), true), {}, {}};
        for (qsizetype i = 4; i < args.size(); i += 2) {
            if (args.at(i) == QLatin1String("--phone"))
                added.phoneNumbers.append(text(args.at(i + 1), QStringLiteral("--phone")));
            else if (args.at(i) == QLatin1String("--email"))
                added.emailAddresses.append(text(args.at(i + 1), QStringLiteral("--email")));
            else
                throw Failure(QStringLiteral("unknown option '%1' (expected --phone or --email)").arg(args.at(i)));
        }
        QString error;
        if (!store.putContacts({added}, &error))
            throw Failure(error);
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        QString error;
        const std::optional<QList<Platform::Contact>> contacts = store.allContacts(&error);
        // A missing list is a failed read; an empty one is a store without contacts and prints
        // nothing.
        if (!contacts)
            throw Failure(error);
        for (const Platform::Contact& c : *contacts)
            print({c.identifier, c.givenName, c.familyName, Field::list(c.phoneNumbers), Field::list(c.emailAddresses)});
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addContactVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("contact"), kUsage, contact});
}

} // namespace Dovractl
