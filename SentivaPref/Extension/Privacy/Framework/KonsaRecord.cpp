/*
 * Translates a platform consent record into the values the rest of the program works with: who
 * holds the consent, how far it reaches and who may change it. The constructor reads the platform
 * record once and keeps a pointer to it. Merging folds a second record into the first and collects
 * its platform records too, so that later writes can reach all of them through authorizations.
 */
#include "KonsaRecord.h"

#include "KonsaServiceIDs.h"

QString caseName(KonsaAccess access)
{
    // There is no default case, so compilers can warn when a new enumerator lacks a name. The
    // return at the end serves values outside the enum.
    switch (access) {
    case KonsaAccess::none:
        return QStringLiteral("none");
    case KonsaAccess::limited:
        return QStringLiteral("limited");
    case KonsaAccess::addOnly:
        return QStringLiteral("addOnly");
    case KonsaAccess::full:
        return QStringLiteral("full");
    }
    return QStringLiteral("none");
}

namespace {

QString caseName(KonsaIdentifierType type)
{
    switch (type) {
    case KonsaIdentifierType::bundleID:
        return QStringLiteral("bundleID");
    case KonsaIdentifierType::path:
        return QStringLiteral("path");
    case KonsaIdentifierType::hostedUUID:
        return QStringLiteral("hostedUUID");
    case KonsaIdentifierType::fileProviderID:
        return QStringLiteral("fileProviderID");
    case KonsaIdentifierType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

KonsaAccess accessFromRight(int right, const QString& service)
{
    switch (right) {
    case Platform::kKonsaAuthorizationFull:
        // A full right to the add-only photos service still only allows adding, so it reads as
        // addOnly; for any other service the same right reads as full.
        return service == KonsaServiceID::kKonsaServicePhotosAdd ? KonsaAccess::addOnly : KonsaAccess::full;
    case Platform::kKonsaAuthorizationLimited:
        return KonsaAccess::limited;
    case Platform::kKonsaAuthorizationAddOnly:
        return KonsaAccess::addOnly;
    default:
        // Codes not listed above count as no access.
        return KonsaAccess::none;
    }
}

QString optionalDescription(const std::optional<QString>& value)
{
    // Quotes tell a real value from a missing one: the text nil prints as "nil" in quotes, a
    // missing value as bare nil.
    return value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("nil");
}

} // namespace

KonsaIdentifierType identifierTypeFromCode(int code)
{
    switch (code) {
    case Platform::kKonsaIdentityBundleIdentifier:
        return KonsaIdentifierType::bundleID;
    case Platform::kKonsaIdentityPath:
        return KonsaIdentifierType::path;
    case Platform::kKonsaIdentityHosted:
        return KonsaIdentifierType::hostedUUID;
    case Platform::kKonsaIdentityFileProvider:
        return KonsaIdentifierType::fileProviderID;
    default:
        return KonsaIdentifierType::unknown;
    }
}

KonsaRecord::KonsaRecord(const QString& service, Platform::KonsaRecordPtr record)
    : konsaAuthorization(std::move(record))
{
    // Without a platform record the fields keep their initial values.
    if (!konsaAuthorization)
        return;
    // Read through the member, because the parameter has been moved from.
    const auto& r = *konsaAuthorization;
    if (r.subject) {
        identifier = r.subject->identifier;
        identifierType = identifierTypeFromCode(r.subject->type);
        // Filled only for subjects named by bundle identifier; for a path or another type,
        // identifier alone carries the name.
        if (r.subject->type == Platform::kKonsaIdentityBundleIdentifier)
            subjectIdentityBundleIdentifier = r.subject->identifier;
    }
    access = accessFromRight(r.authorizationRight, service);
    managed = r.nonModifiable;
    allowStandardUserToSetSystemService = r.allowStandardUserToSetSystemService;
    // At most one of the two fields is set, by the type of the object; other types leave both
    // unset.
    if (r.indirectObject) {
        if (r.indirectObject->type == Platform::kKonsaIdentityBundleIdentifier)
            indirectObjectIdentityBundleIdentifier = r.indirectObject->identifier;
        else if (r.indirectObject->type == Platform::kKonsaIdentityFileProvider)
            indirectObjectIdentityFileProviderIdentifier = r.indirectObject->identifier;
    }
}

bool KonsaRecord::operator==(const KonsaRecord& other) const
{
    // The indirect object and the held platform records are not compared. Two records of one app
    // towards different objects are equal if these five fields match.
    return identifier == other.identifier && identifierType == other.identifierType && access == other.access &&
           managed == other.managed && allowStandardUserToSetSystemService == other.allowStandardUserToSetSystemService;
}

// The order of the steps matters: the choice of access needs the combined
// allowStandardUserToSetSystemService but the two managed flags as they were before merging.
void KonsaRecord::merge(const KonsaRecord& other)
{
    allowStandardUserToSetSystemService = allowStandardUserToSetSystemService || other.allowStandardUserToSetSystemService;
    // If this record is managed with none, the other is unmanaged with full and either one allows
    // standard users, the result is full. If both or neither are managed, or neither allows
    // standard users, the smaller access counts, which rests on the order of the KonsaAccess
    // values.
    if (allowStandardUserToSetSystemService && managed != other.managed)
        access = managed ? other.access : access;  // the grant the user can change wins
    else
        access = std::min(access, other.access);
    managed = managed || other.managed;
    // Takes the other's own record and those merged into it earlier: if B already holds C, merging
    // B into A makes A return A, B, C.
    mergedAuthorizations += other.authorizations();
}

QList<Platform::KonsaRecordPtr> KonsaRecord::authorizations() const
{
    QList<Platform::KonsaRecordPtr> records;
    records.reserve(1 + mergedAuthorizations.size());
    // A missing own record is left out, so the list can be shorter than reserved, or empty.
    if (konsaAuthorization)
        records.append(konsaAuthorization);
    records += mergedAuthorizations;
    return records;
}

QString KonsaRecord::description() const
{
    // All values go into one arg call, which fills the places in a single pass; with chained
    // calls, a "%2" inside an identifier would be replaced as well. This form takes only strings,
    // hence the spelled-out booleans.
    return QStringLiteral("KonsaRecord(identifier: \"%1\", identifierType: %2, access: %3, managed: %4, "
                          "allowStandardUserToSetSystemService: %5, subjectIdentityBundleIdentifier: %6, "
                          "indirectObjectIdentityBundleIdentifier: %7, indirectObjectIdentityFileProviderIdentifier: %8)")
        .arg(identifier, caseName(identifierType), caseName(access), managed ? QStringLiteral("true") : QStringLiteral("false"),
             allowStandardUserToSetSystemService ? QStringLiteral("true") : QStringLiteral("false"),
             optionalDescription(subjectIdentityBundleIdentifier), optionalDescription(indirectObjectIdentityBundleIdentifier),
             optionalDescription(indirectObjectIdentityFileProviderIdentifier));
}
