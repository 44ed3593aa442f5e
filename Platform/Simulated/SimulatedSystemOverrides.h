#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/SystemOverrides.h"
#include "StateFile.h"

#include <QMap>
#include <QMutex>

namespace Simulated {

// The system overrides, kept in the machine's overrides.plist: { key: Boolean }. An override
// that is not listed is off.
class SENTIVA_SIMULATED_EXPORT SimulatedSystemOverrides final : public Platform::SystemOverrides {
public:
    explicit SimulatedSystemOverrides(const Machine& machine);

    bool overrideState(const QString& key) const override;

    // ---- what the machine's own tools do ------------------------------------------------
    // A key is letters, digits, '.', '-' and '_', at most 255 of them: it prints on a line as it is.
    static bool isValidKey(const QString& key);
    bool setOverride(const QString& key, bool on, QString* error = nullptr);
    // Every override with a valid key and a Boolean state, by key.
    QMap<QString, bool> overrides() const;
    const QString& stateFile() const { return m_file.path(); }

private:
    StateFile::Contents read() const;

    StateFile m_file;
    mutable QMutex m_mutex;
};

} // namespace Simulated
