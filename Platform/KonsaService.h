#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// The consent database (the Konsa service): one authorization record per consent service, subject
// (an app) and, for some services, indirect object.

// Identity type codes as the service numbers them.
enum KonsaIdentityTypeCode : int {
    kKonsaIdentityBundleIdentifier = 0,
    kKonsaIdentityPath = 1,
    kKonsaIdentityHosted = 2,
    kKonsaIdentityFileProvider = 3,
};

// Authorization values and rights as the service numbers them.
enum KonsaAuthorizationCode : int {
    kKonsaAuthorizationNone = 0,
    kKonsaAuthorizationFull = 2,
    kKonsaAuthorizationLimited = 3,
    kKonsaAuthorizationAddOnly = 4,
};

struct KonsaIdentity {
    QString identifier;
    int type = kKonsaIdentityBundleIdentifier;  // any code; 4 and above are unknown kinds
    bool operator==(const KonsaIdentity&) const = default;
};

// One record as the service hands it out. Records are immutable values shared by pointer.
struct KonsaAuthorizationRecord {
    QString service;                       // the service's name, e.g. "kKonsaServiceCamera"
    bool hasServiceObject = true;
    int authorizationRight = kKonsaAuthorizationNone;
    int authorizationValue = kKonsaAuthorizationNone;
    bool nonModifiable = false;            // managed: the user cannot change it
    bool allowStandardUserToSetSystemService = false;
    int version = 1;
    std::optional<KonsaIdentity> subject;
    // The app the record is attributed to, and that app's location: a record can name an app
    // that has no location (one not installed), or be attributed to nothing at all.
    bool hasSubjectAttributedEntity = true;
    std::optional<QString> subjectAttributedEntityPath;  // none: no entity, or one without a location
    std::optional<KonsaIdentity> indirectObject;
};
using KonsaRecordPtr = std::shared_ptr<const KonsaAuthorizationRecord>;

class KonsaService {
public:
    // Called once per record, with a record or none and an error or none.
    using RecordHandler = std::function<void(KonsaRecordPtr record, std::optional<QString> error)>;
    using ReplyHandler = std::function<void(std::optional<QString> error)>;

    virtual ~KonsaService() = default;

    // The records of the services. Returns false (and calls nothing) when no server connection
    // could be made. The handler may be called on any thread; every call happens before return.
    virtual bool recordsByServices(const QStringList& services, const RecordHandler& handler) = 0;
    virtual bool recordsByService(const QString& service, const RecordHandler& handler) = 0;
    // Whether the service knows a consent service of that name (the "service object by name").
    virtual bool hasService(const QString& service) const = 0;

    // Grant or revoke, addressed by bundle identifier or by path. False on failure, among them a
    // managed record.
    virtual bool setForBundle(const QString& service, const QString& bundleIdentifier, bool granted) = 0;
    virtual bool setForPath(const QString& service, const QString& path, bool granted) = 0;
    virtual bool resetForBundle(const QString& service, const QString& bundleIdentifier) = 0;
    virtual bool resetForPath(const QString& service, const QString& path) = 0;

    // Sets an authorization value (kKonsaAuthorization…) for a subject; the reply arrives on a
    // pool thread with an error or none.
    virtual void setAuthorizationValue(const KonsaIdentity& subject, const QString& service, int value,
                                       ReplyHandler reply) = 0;

    // The designated-requirement identity of an application, or none when there is no app there.
    virtual std::optional<KonsaIdentity> designatedRequirementIdentity(const QString& appPath,
                                                                       const QString& bundleIdentifier) = 0;
    virtual bool setForIndirectObject(const QString& service, const KonsaIdentity& subject,
                                      const KonsaIdentity& indirectObject, bool granted) = 0;
    // Forgets the subject's one record towards the indirect object; its other records stay.
    virtual bool resetForIndirectObject(const QString& service, const KonsaIdentity& subject,
                                        const KonsaIdentity& indirectObject) = 0;

    // Posted on the system notification center after every committed change.
    static inline const QString kAccessChangedNotification = QStringLiteral("com.orvane.konsa.access.changed");
};

} // namespace Platform
