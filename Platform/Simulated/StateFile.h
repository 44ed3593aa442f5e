#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Simulated {

// One service's state as a property-list dictionary in the machine. Reading never changes the
// file; a file that cannot be read answers none (logged), and its owner refuses to write over
// it. Writes are atomic and leave the file readable by its owner only.
class StateFile {
public:
    explicit StateFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    // An empty dictionary when there is no file yet; none when it cannot be read.
    std::optional<QVariantMap> read() const;
    bool write(const QVariantMap& state) const;

private:
    QString m_path;
};

// Whether a text holds control characters (never allowed in identifiers, keys or paths).
bool hasControlCharacters(const QString& text);

} // namespace Simulated
