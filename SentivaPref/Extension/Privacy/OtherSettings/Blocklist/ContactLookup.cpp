/*
 * Puts the blocked-contacts model's questions to the contact store and turns failures into values
 * the caller can go on with. A lookup that fails logs the store's error and gives none or an empty
 * list; a phone number that cannot be read comes back as it was given. The functions keep no state
 * of their own, so each call stands alone.
 */
#include "ContactLookup.h"

#include "Support/Logging.h"

namespace ContactLookup {

std::optional<Platform::Contact> contact(const std::optional<QString>& identifier, const Platform::ContactStore& store)
{
    if (!identifier)
        return std::nullopt;
    Platform::Error error;
    std::optional<Platform::Contact> found = store.unifiedContact(*identifier, &error);
    if (!found)
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Failed to fetch unified contact with identifier: ") + *identifier
                                             + QStringLiteral(" error: ") + error.description();
    return found;
}

QList<Platform::Contact> contacts(const QString& handle, const Platform::ContactStore& store)
{
    Platform::Error error;
    const std::optional<QHash<QString, QList<Platform::Contact>>> matches = store.contactsMatchingHandles({handle}, &error);
    if (!matches) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to execute contact fetch for handle ") + handle
                                                 + QStringLiteral(" error: ") + error.description();
        return {};
    }
    // A handle missing from the hash gives an empty list, as a failed query does, but without the
    // log line.
    return matches->value(handle);
}

// Guesses the country, parses, then formats; the first step without an answer returns the text as
// it is.
QString formattedPhoneNumber(const QString& text, const Platform::ContactStore& store)
{
    const std::optional<QString> country = store.bestGuessCountryCode(text);
    if (!country)
        return text;
    const std::optional<Platform::PhoneNumber> number = store.phoneNumber(text, *country);
    if (!number)
        return text;
    return store.formattedPhoneNumber(*number, Platform::ContactStore::kDisplayStyle).value_or(text);
}

} // namespace ContactLookup
