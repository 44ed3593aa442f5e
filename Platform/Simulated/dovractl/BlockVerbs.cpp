/*
 * Edits and lists the simulated block list. An entry is either a handle, which has a kind and a
 * value, or a contact, stored by its identifier. Adding and removing share one path in which the
 * kind chooses between the contact and handle calls, and a returned error is thrown with its
 * message. Listing reads the stored entries, then asks the contact store for names.
 */
#include "Verbs.h"

#include "../SimulatedBlockList.h"
#include "../SimulatedContactStore.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("block add phone|email|other VALUE | block add contact ID | "
                                      "block remove phone|email|other VALUE | block remove contact ID | block list");

void refuseOnError(const std::optional<Platform::Error>& error)
{
    if (error)
        throw Failure(error->message);
}

// "block list": one entry a line, tab-separated: the kind and the value, or "contact", the
// identifier and the contact's full name (empty when it has none or is no longer a contact).
void list(Simulated::SimulatedPlatform& platform)
{
    QString error;
    const auto stored = platform.blockList().stored(&error);
    if (!stored)
        throw Failure(error);
    for (const Platform::BlockedHandle& handle : stored->handles)
        print({Simulated::SimulatedBlockList::kindWord(handle.kind), handle.value});
    // The identifiers are looked up in one call, and the answer is read by the same index as
    // stored->contacts below. An identifier without a contact has an empty place there, which
    // keeps the two lists aligned.
    const auto contacts = platform.contacts().contactsWithIdentifiers(stored->contacts, &error);
    if (!contacts)
        throw Failure(error);
    for (qsizetype i = 0; i < stored->contacts.size(); ++i) {
        const std::optional<Platform::Contact>& contact = contacts->at(i);
        print({QStringLiteral("contact"), stored->contacts.at(i),
               contact ? platform.contacts().fullName(*contact).value_or(QString()) : QString()});
    }
}

void block(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("list") && args.size() == 1)
        return list(context.platform());
    // Add and remove both take exactly a kind and a value, so the at() calls below are within
    // range.
    if ((sub != QLatin1String("add") && sub != QLatin1String("remove")) || args.size() != 3)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    const bool adding = sub == QLatin1String("add");
    const QString& kind = args.at(1);
    // The kind only changes what the error message calls the argument; the check is the same.
    const QString value = checkedName(args.at(2), kind == QLatin1String("contact") ? QStringLiteral("ID") : QStringLiteral("VALUE"));
    auto& blockList = context.platform().blockList();
    // Handled before the kind is parsed, because the contact calls take a bare identifier and not
    // a handle.
    if (kind == QLatin1String("contact")) {
        refuseOnError(adding ? blockList.blockContact(value) : blockList.unblockContact(value));
        return;
    }
    // Parsed before either call, so an unknown word leaves the list unchanged.
    const std::optional<Simulated::SimulatedBlockList::Kind> handleKind = Simulated::SimulatedBlockList::kindOfWord(kind);
    if (!handleKind)
        throw Failure(QStringLiteral("unknown kind '%1' (expected phone, email, other or contact)").arg(kind));
    const Platform::BlockedHandle handle{*handleKind, value};
    refuseOnError(adding ? blockList.block(handle) : blockList.unblock(handle));
}

} // namespace

void addBlockVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("block"), kUsage, block});
}

} // namespace Dovractl
