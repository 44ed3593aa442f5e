#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>

// Where the main list should scroll: a privacy service's row, the security section, the
// "Advanced…" button, or nowhere.
struct ScrollNavKey {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString serviceID MEMBER serviceID)
    Q_PROPERTY(QString description READ description)

public:
    enum class Kind { privacy, securitySection, otherSection, advancedButton, none };
    Q_ENUM(Kind)

    Kind kind = Kind::none;
    QString serviceID;  // with privacy only

    static ScrollNavKey privacy(const QString& id) { return {Kind::privacy, id}; }
    static ScrollNavKey securitySection() { return {Kind::securitySection, {}}; }
    static ScrollNavKey otherSection() { return {Kind::otherSection, {}}; }
    static ScrollNavKey advancedButton() { return {Kind::advancedButton, {}}; }
    static ScrollNavKey none() { return {}; }

    // "privacy" directly followed by the id, or the case's name.
    QString description() const;
    bool operator==(const ScrollNavKey& other) const
    {
        return kind == other.kind && (kind != Kind::privacy || serviceID == other.serviceID);
    }
};

inline size_t qHash(const ScrollNavKey& key, size_t seed = 0) { return qHash(key.description(), seed); }
