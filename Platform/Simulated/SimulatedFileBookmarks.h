#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Platform/FileBookmarks.h"

namespace Simulated {

// A bookmark is the item's absolute path, as UTF-8. It resolves while something is at that path.
class SENTIVA_SIMULATED_EXPORT SimulatedFileBookmarks final : public Platform::FileBookmarks {
public:
    std::optional<QString> resolve(const QByteArray& bookmark, Platform::Error* error) const override;

    // The bookmark of the item at the path (made absolute).
    static QByteArray bookmark(const QString& path);
};

} // namespace Simulated
