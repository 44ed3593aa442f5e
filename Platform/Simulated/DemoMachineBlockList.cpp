/*
 * Stores five contacts and then blocks five entries: two contacts through their identifiers and
 * three bare handles. The contacts go in first because the blocks by identifier refer to them. The
 * block calls all run before any result is looked at, and the earliest failure in list order is
 * the one reported.
 */
#include "DemoMachineBlockList.h"

#include "SimulatedBlockList.h"
#include "SimulatedContactStore.h"
#include "SimulatedPlatform.h"

namespace Simulated::DemoMachine {

bool seedContactsAndBlockList(SimulatedPlatform& platform, QString* error)
{
    using Kind = Platform::BlockedHandle::Kind;
    // The order matters: the blocks below pick entries by index, 1 being Dario Novak and 4 the
    // card with only a number. Inserting a contact ahead of them would block someone else.
    const QList<Platform::Contact> contacts{
        {u"0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E01"_qs, u"Ava"_qs, {}, u"Kim"_qs, {u"(415) 555-0132"_qs},
         {u"ava.kim@example.com"_qs}},
        {u"0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E02"_qs, u"Dario"_qs, {}, u"Novak"_qs,
         {u"+1 212 555 0187"_qs, u"212-555-0111"_qs}, {u"dario@novak.example"_qs}},
        {u"0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E03"_qs, u"Lena"_qs, u"M."_qs, u"Ortiz"_qs, {u"415.555.0199"_qs}, {}},
        {u"0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E04"_qs, u"Priya"_qs, {}, u"Raman"_qs, {u"+44 20 7946 0958"_qs},
         {u"priya.raman@example.co.uk"_qs}},
        // A card with nothing but a number.
        {u"0C5E2A61-7D3B-4F0A-9B1E-2F6A8C4D1E05"_qs, {}, {}, {}, {u"+33 1 84 88 12 34"_qs}, {}},
    };
    if (!platform.contacts().putContacts(contacts, error))
        return false;

    auto& blockList = platform.blockList();
    // Braced initializers run left to right, so the blocks are made in the order written, and a
    // failed one does not keep the later ones from being tried.
    const std::optional<Platform::Error> failed[] = {
        blockList.blockContact(contacts.at(1).identifier),
        blockList.blockContact(contacts.at(4).identifier),
        blockList.block({Kind::phoneNumber, u"(800) 555-0199"_qs}),
        blockList.block({Kind::phoneNumber, u"+44 7700 900123"_qs}),
        blockList.block({Kind::emailAddress, u"offers@promo-mail.example"_qs}),
    };
    // An empty optional means the block succeeded; only the first error's message is passed on.
    for (const std::optional<Platform::Error>& failure : failed) {
        if (failure) {
            *error = failure->message;
            return false;
        }
    }
    return true;
}

} // namespace Simulated::DemoMachine
