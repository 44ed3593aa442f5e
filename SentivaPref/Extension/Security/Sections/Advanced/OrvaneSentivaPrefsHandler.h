#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Reads and writes the defaults store's values of one (application, user, host) triple. For any
// user on the current host (machine mode) it writes through the administration library's
// machine-wide preference writes instead of the defaults store itself.
//
// Reads take the domain's ordinary lookup (not limited to the handler's user and host). Writes
// return whether the value was taken. Immutable: usable from any thread.
class OrvaneSentivaPrefsHandler {
public:
    // A missing application is the current application, a missing user the current user, a
    // missing host any host.
    OrvaneSentivaPrefsHandler(const std::optional<QString>& app, const std::optional<QString>& user,
                              const std::optional<QString>& host);

    const QString& app() const { return m_app; }
    const QString& user() const { return m_user; }
    const QString& host() const { return m_host; }
    bool isMachinePref() const { return m_isMachinePref; }

    bool keyExists(const QString& key) const;
    // The stored value's type (a QMetaType id); QMetaType::UnknownType when there is none.
    int keyTypeID(const QString& key) const;
    // Each read yields the default for a value that is missing or of another type.
    bool readBoolean(const QString& key, bool defaultValue) const;
    qint64 readInteger(const QString& key, qint64 defaultValue) const;
    // A number, or a text read as a number.
    float readFloat(const QString& key, float defaultValue) const;
    QString readString(const QString& key, const QString& defaultValue) const;
    std::optional<QVariantList> readArray(const QString& key) const;
    std::optional<QVariantMap> readDict(const QString& key) const;

    // Value first, key second. A null text is written as the empty text.
    bool writeBoolean(bool value, const QString& key) const;
    bool writeInteger(qint64 value, const QString& key) const;
    // No machine-wide write exists for these two: in machine mode they go to the defaults store
    // for the machine's scope, as in every other mode.
    bool writeFloat(float value, const QString& key) const;
    bool removeKey(const QString& key) const;
    bool writeString(const QString& value, const QString& key) const;
    bool writeArray(const QVariantList& value, const QString& key) const;
    bool writeDict(const QVariantMap& value, const QString& key) const;

    // In machine mode first writes out the domain's machine-wide preferences; then synchronizes
    // the defaults store for the triple. False when either failed.
    bool forceSyncNow() const;

private:
    bool writeDirectly(const QVariant& value, const QString& key) const;

    QString m_app;
    QString m_user;
    QString m_host;
    bool m_isMachinePref = false;
};
