#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StoreFile.h"
#include "StoredValue.h"
#include "Platform/Defaults.h"

#include <QMutex>

#include <optional>
#include <utility>

namespace Simulated {

// Preference domains as property lists under defaults/, one folder per scope (README.md), forced
// values under managed/.
class SENTIVA_SIMULATED_EXPORT SimulatedDefaults final : public Platform::Defaults {
public:
    explicit SimulatedDefaults(Machine machine) : m_machine(std::move(machine)) {}

    // A domain whose file cannot be read counts as empty for the queries (and the failure is
    // logged); a write to it is refused.

    QVariant value(const QString& domain, const QString& key) const override;
    bool setValue(const QString& domain, const QString& key, const QVariant& value) override;
    bool isForced(const QString& domain, const QString& key) const override;
    QVariant value(const QString& domain, const QString& key, const Scope& scope) const override;
    bool setValue(const QString& domain, const QString& key, const QVariant& value, const Scope& scope) override;
    bool synchronize(const QString& domain, const Scope& scope) override;

    // The same questions for the machine's own tools, which say what they could not read: none,
    // with "cannot read <file>: <reason>" in *error, when a file the answer depends on cannot be
    // read (the forced domain, or a scope's domain that comes before the one holding the key).
    // A key whose kind the platform knows (StoredValue::preferenceKind) reads as none when it
    // holds another kind.
    std::optional<QVariant> lookup(const QString& domain, const QString& key, QString* error) const;
    // The ordinary lookup, read as the kind: none when missing, or (logged, StoredValue) of another kind.
    std::optional<QVariant> typedValue(const QString& domain, const QString& key, StoredValue::Kind kind) const;
    std::optional<QVariant> scopedValue(const QString& domain, const QString& key, const Scope& scope,
                                        QString* error) const;
    std::optional<bool> forced(const QString& domain, const QString& key, QString* error) const;

    // The folder that holds the scope's domains; none, with the reason, for a scope that names
    // no host scope or no usable user name.
    std::optional<QString> scopeDir(const Scope& scope, QString* error = nullptr) const;
    // Writes the scope's value; false with the reason.
    bool setScopedValue(const QString& domain, const QString& key, const QVariant& value, const Scope& scope,
                        QString* error);

    // What a configuration profile does: force or release a key. False, with the reason, for a
    // bad domain or key or a domain file that cannot be read or written.
    bool force(const QString& domain, const QString& key, const QVariant& value, QString* error = nullptr);
    bool unforce(const QString& domain, const QString& key, QString* error = nullptr);

    // Test control: the next write fails.
    void failNextWrite() { m_failNextWrite = true; }

private:
    // The name of the domain's file in a scope's folder: one file for each domain.
    static QString fileName(const QString& domain);
    // The value the ordinary lookup finds, and the file it is in.
    std::pair<QVariant, QString> valueFound(const QString& domain, const QString& key) const;
    static QString fileFor(const QString& dir, const QString& domain);
    static StoreFile domainFile(const QString& dir, const QString& domain);
    bool update(const QString& dir, const QString& domain, const QString& key, const QVariant& value, QString* error);

    Machine m_machine;
    mutable QMutex m_mutex;
    bool m_failNextWrite = false;
};

// Parses a command-line value: "true"/"false", an integer, a real, else the text itself.
SENTIVA_SIMULATED_EXPORT QVariant parsePreferenceValue(const QString& text);

} // namespace Simulated
