#pragma once

#include <QString>
#include <QVariant>

namespace Platform {

// The defaults store: per-domain preference values, some of which a configuration
// profile may force. A forced value wins over the stored one.
//
// A value is stored for one scope of a domain: a user (the current one, any user, or a user named
// by their short name) × a host (this computer, or any host). The ordinary lookup of a domain
// takes the forced value, else the narrowest scope that holds the key: the current user on this
// host, the current user on any host, any user on this host, any user on any host. The calls
// without a scope read that lookup and write the machine's own scope (any user, this host).
class Defaults {
public:
    // User and host scopes; any other user text is a user's short name.
    static inline const QString kCurrentUser = QStringLiteral("@current-user");
    static inline const QString kAnyUser = QStringLiteral("@any-user");
    static inline const QString kCurrentHost = QStringLiteral("@current-host");
    static inline const QString kAnyHost = QStringLiteral("@any-host");
    // The domain of values that hold for every application.
    static inline const QString kAnyApplication = QStringLiteral("com.orvane.anyapplication");
    // The domain of the application that asks: the settings host.
    static inline const QString kCurrentApplication = QStringLiteral("com.orvane.zemvar");

    struct Scope {
        QString user = kAnyUser;
        QString host = kCurrentHost;
        bool operator==(const Scope&) const = default;
    };

    virtual ~Defaults() = default;

    // The effective value: the forced one if the key is forced, else the ordinary lookup, else
    // invalid. Values keep the type they were stored with: the text "1" is not the number 1, and
    // a Boolean is not a text.
    virtual QVariant value(const QString& domain, const QString& key) const = 0;
    // Writes the stored value (an invalid QVariant removes it). Returns false when the store
    // could not be written.
    virtual bool setValue(const QString& domain, const QString& key, const QVariant& value) = 0;
    // Whether a profile forces the key in that domain.
    virtual bool isForced(const QString& domain, const QString& key) const = 0;

    // The value stored for exactly that scope (nothing forced, no other scope), or invalid.
    virtual QVariant value(const QString& domain, const QString& key, const Scope& scope) const = 0;
    // Writes (an invalid value removes) the value for that scope. False when it was not written:
    // a scope that names no usable user, or a store that cannot be written.
    virtual bool setValue(const QString& domain, const QString& key, const QVariant& value, const Scope& scope) = 0;
    // Makes the scope's values of the domain durable and re-reads them. False when the domain of
    // that scope cannot be read.
    virtual bool synchronize(const QString& domain, const Scope& scope) = 0;
};

} // namespace Platform
