#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace Simulated {

// One state file of the machine that a simulated service keeps: a property-list dictionary.
// Reading never changes the file. A file that exists but cannot be read (unreadable, malformed,
// not a dictionary) reads as empty, reported in the log, and refuses every change, so that
// nothing it may still hold is lost. Writes replace the file atomically and leave it readable
// and writable by its owner only. Not locked: each service serializes its own calls.
class MachineStateFile {
public:
    explicit MachineStateFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // A key that can be printed on a line as it is: letters, digits, '.', '-' and '_', at most
    // 255 of them.
    static bool isPlainKey(const QString& key);

    struct Contents {
        QVariantMap values;  // empty for a missing or damaged file
        bool damaged = false;
    };
    Contents read() const;

    // Reads the values, lets the change edit them and writes them back. False, with the reason,
    // when the file is damaged or cannot be written; the file is then left as it was.
    bool update(const std::function<void(QVariantMap& values)>& change, QString* error = nullptr);

    // Logs that one entry of the file is damaged (a value of the wrong type, a malformed key) and
    // is read as its default. `key` is printed only when it is a plain key.
    void reportDamagedEntry(const QString& key) const;

private:
    QString m_path;
};

} // namespace Simulated
