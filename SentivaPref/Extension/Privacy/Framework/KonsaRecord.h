#pragma once

#include "Platform/KonsaService.h"

#include <QList>
#include <QString>

#include <compare>
#include <optional>

// The kind of a record's subject.
enum class KonsaIdentifierType { bundleID, path, hostedUUID, fileProviderID, unknown };

// Access a record grants, ordered by raw value.
enum class KonsaAccess : int { none = 0, limited = 1, addOnly = 2, full = 3 };
inline std::strong_ordering operator<=>(KonsaAccess a, KonsaAccess b) { return int(a) <=> int(b); }
// The case name ("none", "limited", "addOnly", "full").
QString caseName(KonsaAccess access);
KonsaIdentifierType identifierTypeFromCode(int code);

// One consent record as the record query files it.
struct KonsaRecord {
    QString identifier;
    KonsaIdentifierType identifierType = KonsaIdentifierType::unknown;
    KonsaAccess access = KonsaAccess::none;
    bool managed = false;
    bool allowStandardUserToSetSystemService = false;
    std::optional<QString> subjectIdentityBundleIdentifier;
    std::optional<QString> indirectObjectIdentityBundleIdentifier;
    std::optional<QString> indirectObjectIdentityFileProviderIdentifier;
    Platform::KonsaRecordPtr konsaAuthorization;
    // The records merged into this one (the same app by its other identity, or under a service
    // shown with this one). A change of what this value shows reaches each of them too.
    QList<Platform::KonsaRecordPtr> mergedAuthorizations;

    KonsaRecord() = default;
    KonsaRecord(const QString& service, Platform::KonsaRecordPtr record);

    // Equal over identifier, identifierType, access, managed and the standard-user flag.
    bool operator==(const KonsaRecord& other) const;
    // Merges another record of the same app into this one.
    void merge(const KonsaRecord& other);
    // Every stored record this value shows: its own, then those merged into it.
    QList<Platform::KonsaRecordPtr> authorizations() const;
    QString description() const;
};
// Moved in memory as a whole when a list of records grows.
Q_DECLARE_TYPEINFO(KonsaRecord, Q_RELOCATABLE_TYPE);
