#pragma once

#include "Platform/Simulated/SimulatedExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace Simulated {

// An append-only file of lines that several processes write and read at once: the machine-wide
// notification journals and the action log. A line is written whole, in one append, so lines of
// different writers never interleave; a reader skips what is not a whole line of bounded length.
// Only a regular file inside the machine is a journal: a symbolic link, a named pipe or a device
// at its path (or a linked folder on its way) is refused, never read, written or followed.
class SENTIVA_SIMULATED_EXPORT LineJournal {
public:
    // The longest line written or read, without its newline.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit LineJournal(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Makes the journal, readable and writable by its owner only, when it does not exist yet.
    bool create(QString* error = nullptr) const;
    // Appends one line (it must not hold a newline) in a single write. When the journal ends in a
    // line that a writer left unfinished, the new line starts on a line of its own. False, with
    // the reason, when the line is too long or the journal cannot be written; a line that could
    // be written only in part (a full disk) is taken back, leaving the journal as it was.
    bool append(QByteArrayView line, QString* error = nullptr) const;
    // Every whole line from the start; none, with the reason, when the journal cannot be read. A
    // missing journal has no lines.
    std::optional<QList<QByteArray>> readAll(QString* error = nullptr) const;

    // Follows a journal: each call returns the whole lines appended since the previous one.
    class Reader {
    public:
        // Starts at the journal's current end, or at its start.
        enum class From { End, Start };
        explicit Reader(QString path, From from = From::End);

        // The lines that were completed since the last call, in order. An unfinished last line
        // waits for its newline; a line longer than kMaxLineBytes is dropped up to its newline.
        // A journal that became shorter, is another file than the one read before (another inode,
        // or other first bytes), or was missing meanwhile was replaced (or made anew) and is read
        // again from its start.
        QList<QByteArray> readNew(QString* error = nullptr);

    private:
        void startOver();

        QString m_path;
        qint64 m_offset = 0;
        std::optional<std::pair<quint64, quint64>> m_identity;  // device and inode of the file read
        QByteArray m_head;  // its first bytes as read: a file made anew under a reused inode differs
        QByteArray m_partial;     // the start of a line whose newline has not arrived
        bool m_skipping = false;  // inside a line that is too long
    };

private:
    // Appends the record in as many writes as it takes; a failure removes what was written of it.
    bool writeWhole(int fd, QByteArrayView record, QString* error) const;
    void takeBack(int fd, qsizetype written) const;

    QString m_path;
};

} // namespace Simulated
