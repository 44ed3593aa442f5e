#pragma once

#include "Platform/ContactStore.h"

#include <QList>
#include <QString>

#include <optional>

// The contact-store questions of the blocked-contacts model. The store blocks: call these off the
// GUI thread.
namespace ContactLookup {

// The unified contact with that identifier, or none (logged) when there is no identifier or the
// store cannot answer.
std::optional<Platform::Contact> contact(const std::optional<QString>& identifier, const Platform::ContactStore& store);
// The contacts the store matches to a handle text; none (logged) when the store cannot answer.
QList<Platform::Contact> contacts(const QString& handle, const Platform::ContactStore& store);
// A phone number in the display style, or the text unchanged when the parser cannot read it.
QString formattedPhoneNumber(const QString& text, const Platform::ContactStore& store);

} // namespace ContactLookup
