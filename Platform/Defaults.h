#pragma once

#include <QString>
#include <QVariant>

namespace Platform {

// The defaults store: per-domain preference values, some of which a configuration
// profile may force. A forced value wins over the stored one.
class Defaults {
public:
    virtual ~Defaults() = default;

    // The effective value: the forced one if the key is forced, else the stored one, else invalid.
    // Values keep the type they were stored with: the text "1" is not the number 1, and a
    // Boolean is not a text.
    virtual QVariant value(const QString& domain, const QString& key) const = 0;
    // Writes the stored value (an invalid QVariant removes it). Returns false when the store
    // could not be written.
    virtual bool setValue(const QString& domain, const QString& key, const QVariant& value) = 0;
    // Whether a profile forces the key in that domain.
    virtual bool isForced(const QString& domain, const QString& key) const = 0;
};

} // namespace Platform
