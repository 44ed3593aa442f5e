#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMachineState)

namespace Simulated {

// One state file of a simulated service: a property-list dictionary that only the owner may read
// and write. A missing file holds nothing. A file that cannot be read is logged at every read,
// reads as empty, and is never written over: an update refuses it and says why. Reading never
// changes the file.
class MachineStateFile {
public:
    struct Contents {
        QString path;
        QVariantMap values;
        bool readable = true;  // false: the file is there but cannot be read, or holds no dictionary

        // A Boolean value; none when it is missing or (logged) of another kind.
        std::optional<bool> boolean(const QString& key) const;
        // A text value; none when it is missing or (logged) of another kind.
        std::optional<QString> text(const QString& key) const;
        // An integer value; none when it is missing or (logged) of another kind.
        std::optional<qint64> integer(const QString& key) const;
        // A dictionary value; none when it is missing or (logged) of another kind.
        std::optional<QVariantMap> dictionary(const QString& key) const;
        // A list value; none when it is missing or (logged) of another kind.
        std::optional<QVariantList> list(const QString& key) const;

    private:
        // The value, when it is of that kind; else (logged) none.
        QVariant valueOfKind(const QString& key, QMetaType kind, const char* kindName) const;
    };

    explicit MachineStateFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    Contents read() const;
    // Reads the values, lets `change` edit them and writes them back atomically, readable by the
    // owner only. False, with the reason, when the file cannot be read or written.
    bool update(const std::function<void(QVariantMap&)>& change, QString* error) const;

private:
    // The values, or (readable false) the reason they cannot be read.
    Contents load(QString* error) const;

    QString m_path;
};

} // namespace Simulated
