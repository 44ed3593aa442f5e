/*
 * Declares an icon source that draws on a workspace to locate applications and tell them from
 * plain folders; the shared workspace is its only state.
 */
#pragma once

#include "Platform/IconService.h"
#include "Platform/Workspace.h"

#include <memory>

namespace Simulated {

// Icons: an application's own icon (Materials/Icon.png), else drawn generic icons.
class SimulatedIconService final : public Platform::IconService {
public:
    // The workspace must not be null, as the lookups use it unchecked.
    explicit SimulatedIconService(std::shared_ptr<Platform::Workspace> workspace) : m_workspace(std::move(workspace)) {}
    QImage iconForFile(const QString& path, int size) const override;
    QImage iconForContentType(const QString& contentType, int size) const override;
    QImage iconForBundleIdentifier(const QString& bundleID, int size) const override;

private:
    std::shared_ptr<Platform::Workspace> m_workspace;
};

} // namespace Simulated
