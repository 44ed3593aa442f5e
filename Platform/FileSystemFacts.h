#pragma once

#include <QString>

#include <optional>

namespace Platform {

// Facts about a mounted file system. Failures name the call and the reason in `error`.
class FileSystemFacts {
public:
    virtual ~FileSystemFacts() = default;
    // The file-system type name of the volume mounted at the path ("zvfs", ...).
    virtual std::optional<QString> typeName(const QString& mountPath, QString* error) const = 0;
    // The volume's creation time, in seconds since 1970.
    virtual std::optional<qint64> creationTime(const QString& mountPath, QString* error) const = 0;
};

} // namespace Platform
