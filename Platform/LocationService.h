#pragma once

#include "AuthorizationServices.h"
#include "Bundle.h"
#include "LocationAccessRecorder.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Platform {

// The location service: the system-wide switch, the location clients and their authorization.
// Every answer is read afresh; the calls may block on the location daemon, so call them off the
// GUI thread. Setters answer whether the daemon took the change.
class LocationService {
public:
    // Primary entity classes of a client, as the location service numbers them.
    enum EntityClass : int {
        kEntityClassApp = 1,
        kEntityClassAppExtension = 2,
        kEntityClassSystemService = 4,
        kEntityClassSystemDaemon = 8,
        kEntityClassSystemPlugin = 16,
        kEntityClassNeverListed = 32,  // a client that no list shows
    };

    // Authorization status of a bundle path.
    enum AuthorizationStatus : int {
        kStatusUnknownPath = 0,    // no client has the path
        kStatusNotAuthorized = 1,  // the clients with the path are not authorized
        kStatusAuthorized = 3,
    };

    // Keys of a client's information dictionary. A value of another type than documented counts
    // as absent.
    static inline const QString kBundleIdKey = QStringLiteral("BundleId");      // text
    static inline const QString kExecutableKey = QStringLiteral("Executable");  // text: a path
    static inline const QString kBundlePathKey = QStringLiteral("BundlePath");  // text: a path
    // Numbers: seconds since 2001-01-01 00:00:00 UTC.
    static inline const QString kTimeStoppedKey = QStringLiteral("ReceivingLocationInformationTimeStopped");
    static inline const QString kTimeStartedKey = QStringLiteral("ReceivingLocationInformationTimeStarted");
    static inline const QString kWhitelistedKey = QStringLiteral("Whitelisted");  // number, taken as a Boolean

    // A client key with this prefix names the bundle path that follows it.
    static inline const QString kBundleClientKeyPrefix = QStringLiteral("com.orvane.locationd.bundle-");
    // Posted on the system center when the status of the daemon's clients changes.
    static inline const QString kAppStatusNotification = QStringLiteral("com.orvane.locationd.appstatus");

    // The reference date of the info dictionaries' times.
    static QDateTime referenceDate() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC); }
    // A time of an info dictionary as a date; nullopt when the value is not a number.
    static std::optional<QDateTime> dateFromReferenceSeconds(const QVariant& seconds);
    static double referenceSeconds(const QDateTime& date) { return referenceDate().msecsTo(date) / 1000.0; }

    virtual ~LocationService() = default;

    // ---- the system-wide switch
    virtual bool locationServicesEnabled() const = 0;
    // Refused (false) without an authorization an administrator granted.
    virtual bool setLocationServicesEnabled(bool enabled, std::shared_ptr<Authorization> authorization) = 0;

    // ---- the clients
    // Every client by its key, each an info dictionary; none when the daemon has no client list.
    virtual std::optional<QVariantMap> clients() const = 0;
    virtual bool isAuthorized(const QVariantMap& client) const = 0;
    // The client's primary entity class (0 when unknown).
    virtual int primaryEntityClass(const QVariantMap& client) const = 0;
    // When the client last used location (now while it receives location); none when never.
    virtual std::optional<QDateTime> lastUseDate(const QVariantMap& client) const = 0;

    // ---- authorization
    // By the bundle identifier of an app.
    virtual bool setAuthorizationForBundleIdentifier(bool authorized, const QString& bundleIdentifier) = 0;
    // By the path of a client's bundle; refused without a path.
    virtual bool setAuthorizationForBundlePath(bool authorized, const std::optional<QString>& path) = 0;
    // For a bundle the caller found (a system component's location bundle or framework).
    virtual bool setAuthorizationForBundle(bool authorized, const Bundle& bundle) = 0;
    // An AuthorizationStatus.
    virtual int authorizationStatusForBundlePath(const QString& path) const = 0;

    // ---- the location-access recorder
    // A new handle to the recorder; cheap, asks the recorder nothing.
    virtual std::shared_ptr<LocationAccessRecorder> makeAccessRecorder() = 0;
};

inline std::optional<QDateTime> LocationService::dateFromReferenceSeconds(const QVariant& seconds)
{
    switch (seconds.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return referenceDate().addMSecs(qint64(seconds.toDouble() * 1000.0));
    default:
        return std::nullopt;
    }
}

} // namespace Platform
