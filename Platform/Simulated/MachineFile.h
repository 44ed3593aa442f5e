#pragma once

#include "Platform/SafeFile.h"
#include "Platform/Simulated/SimulatedExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLockFile>
#include <QString>

#include <optional>

namespace Simulated {

// The files of a machine, read, written and locked the same way by every store (README.md
// beside this file, "Rules of a store"). Every path named "cannot … <path>: <reason>" in the
// errors, so that a tool can say it on one line.
namespace MachineFile {

// The machines this process has open: a file under one of them is used only while no folder on
// its way from the machine's root is a symbolic link, so that nothing is read or written outside
// the machine. Counted: each add needs its remove.
void addRoot(const QString& root);
void removeRoot(const QString& root);
// Why the path leads out of its machine (a folder on its way is a symbolic link or no folder), or
// an empty text. A path under no open machine is not checked.
QString leavesMachine(const QString& path);

// Reads the file (Platform::SafeFile::read), refusing one outside its machine. On Refused,
// *error is "cannot read <path>: <reason>".
Platform::SafeFile::Found read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);
// Replaces the file, whole or not at all, readable by its owner only (or as the access says),
// refusing one outside its machine; false with "cannot write <path>: <reason>" in *error. Makes
// its folder first. Bytes beyond `maxBytes`, which no reader would take, are refused and the old
// file stays. A change decided on a value of another kind (StoredValue::ChangeScope) is refused
// with that value's line: "<file>: <key> is not a text".
bool write(const QString& path, QByteArrayView bytes, QString* error,
           Platform::SafeFile::Access access = Platform::SafeFile::Access::OwnerOnly,
           qint64 maxBytes = Platform::SafeFile::kMaxStateFileBytes);
// Makes the folder and the missing folders above it, refusing a folder that leads out of its
// machine; the mode of a folder that exists is left as it is. False with "cannot create <folder>:
// <reason>" in *error, naming the folder that could not be made.
bool makeFolders(const QString& path, QString* error);
// Makes the folder a file goes into, when missing: an empty text, or why it cannot be made
// ("cannot create <folder>: <reason>").
QString makeFolderOf(const QString& file);
// The names of the entries of a folder of the machine, "." and ".." left out; a missing folder
// has none. Nothing, with "cannot read <folder>: <reason>" in *error, when the folder leads out
// of its machine, is something else (a file, a named pipe, a symbolic link) or cannot be listed:
// a folder that cannot be read is never taken for an empty one.
std::optional<QStringList> list(const QString& folder, QString* error);
// Whether anything is at the path (a link itself counts). None, with "cannot read <path>: <reason>"
// in *error, when the way to it cannot be searched (a folder on it that may be listed but not
// entered): an entry out of reach is never taken for a missing one.
std::optional<bool> exists(const QString& path, QString* error);
// Removes the file (a link itself, never what it leads to), refusing one outside its machine; a
// missing file is no failure. False with "cannot delete <path>: <reason>" in *error.
bool remove(const QString& path, QString* error);
// Why a store cannot use the file (it leads out of the machine, or is something other than a
// regular file), without the path; empty when it is a regular file or missing.
SENTIVA_SIMULATED_EXPORT QString unusable(const QString& path);

// Keeps a machine open (addRoot) for as long as it lives.
class OpenMachine {
public:
    explicit OpenMachine(QString root) : m_root(std::move(root)) { addRoot(m_root); }
    ~OpenMachine() { removeRoot(m_root); }
    OpenMachine(const OpenMachine&) = delete;
    OpenMachine& operator=(const OpenMachine&) = delete;

private:
    QString m_root;
};

} // namespace MachineFile

// The lock of one file across processes (`<file>.lock`): every read-change-write of a state
// file holds it, so that changes of several processes follow each other and none is lost.
class FileLock {
public:
    // How long a change waits for another process's change of the same file.
    static constexpr int kWaitMs = 5000;

    explicit FileLock(const QString& file);
    // Takes the lock; none, or "cannot change <file>: <reason>". Removes the copies a write of
    // the file left behind when it was stopped before it could put them in place.
    std::optional<QString> acquire();

private:
    void removeLeftovers() const;

    QString m_file;
    QLockFile m_lock;
};

} // namespace Simulated
