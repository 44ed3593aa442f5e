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

enum class Placed { Written, Taken, Failed };

// Writes a new file at the path, whole or not at all as write() does, with the process's default
// permissions, but never in place of anything: when something is at the path, also when it came
// while the bytes were being written, it stays as it is and the answer is Taken. Failed says why
// in *reason.
SENTIVA_PLATFORM_EXPORT Placed writeNew(const QString& path, QByteArrayView bytes, QString* reason);

} // namespace Platform::SafeFile
