#pragma once

#include "Platform/PlatformExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Platform::SafeFile {

// Files that other processes, people and tests may have damaged or replaced: read only when they
// are regular files of a bounded size, written whole or not at all.

// The most a state file (a property list, a JSON state file) may hold.
inline constexpr qint64 kMaxStateFileBytes = qint64(8) << 20;
// The most a recorded report's data may hold.
inline constexpr qint64 kMaxReportBytes = qint64(256) << 20;

enum class Found { Missing, File, Refused };

// Reads the file whole. A missing file is Missing. A file is read only when it is a regular
// file of at most `maxBytes`: a symbolic link, a folder, a named pipe, a device or socket, and a
// larger file are Refused with the reason in *reason (without the path), as is a file that
// cannot be opened or read. Never blocks on what it opens and never follows a link.
SENTIVA_PLATFORM_EXPORT Found read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason);

// What an entry of that mode (st_mode) is, for a reason to refuse it: "a symbolic link", "a
// folder", "a named pipe", "a socket", "a device" or "a file".
SENTIVA_PLATFORM_EXPORT QString kindOfEntry(unsigned mode);

// Why the path cannot be a file of ours (a symbolic link, a folder, a named pipe, …), or an
// empty text when it is a regular file or there is nothing there.
SENTIVA_PLATFORM_EXPORT QString notARegularFile(const QString& path);

// Opens a file for reading as read() does, for callers that read it in parts: the descriptor,
// or -1 with *missing or the reason. The caller closes it.
SENTIVA_PLATFORM_EXPORT int openRegularForReading(const QString& path, bool* missing, QString* reason);
// Opens (making it when it is missing, with the given mode) a regular file for appending, as a
// journal is written: never through a link, never a named pipe or device. The descriptor, or
// -1 with the reason. The caller closes it.
SENTIVA_PLATFORM_EXPORT int openRegularForAppending(const QString& path, unsigned mode, QString* reason);

enum class Access {
    OwnerOnly,  // readable and writable by its owner only
    AsBefore,   // the permissions the file had, or the process's default for a new file
};

// Replaces the file with the bytes, whole or not at all: the bytes go to a new file beside it
// that is flushed to the disk and checked for every error before it takes the file's place. On
// any failure (a full disk, a file too large, no permission) the old file stays as it was and
// *reason says why. A symbolic link or anything else that is not a regular file at the path is
// refused, never written through or replaced.
SENTIVA_PLATFORM_EXPORT bool write(const QString& path, QByteArrayView bytes, Access access, QString* reason);

// Who an entry of the file system is: its device and inode. It stays with the entry through a
// rename and a change of its contents; another entry put at the same name is another.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// What a file saved at a path would replace, found as the kernel finds it when it opens the path,
// with its protection of shared folders: a link is followed only where the kernel follows it,
// that is when it is the user's own, or the owner's of its folder, or outside a sticky folder that
// everyone may write in (such as /tmp). A link is never followed on the strength of a text that
// names where it leads.
struct SENTIVA_PLATFORM_EXPORT Occupant {
    enum class Kind {
        Nothing,          // the place is free
        File,             // a regular file
        Other,            // a folder, a named pipe, a device or a socket
        LinkToNothing,    // a link, or links, that end where nothing is
        LinkNowhere,      // links that lead round, or through more links than the kernel follows
        LinkNotFollowed,  // another user's link in a shared folder
        Unknown,          // what is there cannot be found out: `reason` says why
    };
    Kind kind = Kind::Nothing;
    QString file;           // where the entry is: the place, or where the place's links lead
    bool linked = false;    // the place is a link
    Identity place;         // the entry at the place itself (the link, when linked)
    Identity entry;         // the entry at `file` (File, Other)
    unsigned mode = 0;      // its st_mode
    bool readOnly = false;  // a file the user may not write (the superuser may)
    QString reason;         // Unknown: why

    // The same entries, at the place and where it leads, as `other` found.
    bool sameAs(const Occupant& other) const;
};

SENTIVA_PLATFORM_EXPORT Occupant occupantOf(const QString& path);

// Why a save would not go where the links at the place lead (LinkToNothing, LinkNowhere,
// LinkNotFollowed), for the reason a save failed; empty for the other kinds.
SENTIVA_PLATFORM_EXPORT QString linkReason(Occupant::Kind kind);

enum class Placed { Written, Taken, Failed };

// Replaces the regular file at the path with the bytes as write() does, keeping its permissions,
// but only while the entry there is `expected`: anything else found there, also what took its
// place while the bytes were being written, stays as it is and the answer is Taken. Nothing
// there any more: the bytes are written as writeNew() writes them. Failed says why in *reason.
SENTIVA_PLATFORM_EXPORT Placed replace(const QString& path, QByteArrayView bytes, const Identity& expected, QString* reason);

// Removes the temporaries beside the file at the path that writes of it left when they were
// killed halfway (the hidden `.NAME.XXXXXXXX` of write(), writeNew() and replace()). A write holds
// its temporary locked from the moment it made it until it ends, and writes into it meanwhile: a
// temporary is taken as left only when it is the user's own regular file, no one holds its lock,
// and it was last written more than a minute ago. Any other file is never touched.
SENTIVA_PLATFORM_EXPORT void removeStaleTemporaries(const QString& path);

// Writes a new file at the path, whole or not at all as write() does, with the process's default
// permissions, but never in place of anything: when something is at the path, also when it came
// while the bytes were being written, it stays as it is and the answer is Taken. Failed says why
// in *reason.
SENTIVA_PLATFORM_EXPORT Placed writeNew(const QString& path, QByteArrayView bytes, QString* reason);

} // namespace Platform::SafeFile
