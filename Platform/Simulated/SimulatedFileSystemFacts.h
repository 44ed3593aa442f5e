#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/FileSystemFacts.h"

namespace Simulated {

// The data volume's file system in filesystem.plist: { "Type": text, "CreationTime": seconds }.
// Without them the type is "zvfs" and the creation time that of the machine directory. The data
// volume is mounted at "/" and "/Dovra/Data"; other paths have no file system.
class SENTIVA_SIMULATED_EXPORT SimulatedFileSystemFacts final : public Platform::FileSystemFacts {
public:
    explicit SimulatedFileSystemFacts(const Machine& machine);

    std::optional<QString> typeName(const QString& mountPath, QString* error) const override;
    std::optional<qint64> creationTime(const QString& mountPath, QString* error) const override;

    // What the machine's disk tools record: the type name (not empty, no control characters).
    bool setTypeName(const QString& type, QString* error);

private:
    bool isMounted(const QString& mountPath, const char* call, QString* error) const;

    Machine m_machine;
    StateFile m_file;
};

} // namespace Simulated
