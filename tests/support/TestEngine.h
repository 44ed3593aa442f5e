#pragma once

#include "DiskEncryption/ZVFSController.h"

#include "Platform/DiskManagement.h"
#include "Platform/Platform.h"

#include <QWindow>

// Readies an engine as the pane's interface file does, over the installed machine's volume: its
// volume object and disk, its sheets on the window, and (with `shared`) as the shared engine.
inline void prepareEngine(ZVFSController& engine, QWindow* window, bool shared = true)
{
    const std::shared_ptr<Platform::DiskManagementManager> manager = Platform::diskManagement().makeManager();
    int status = 0;
    engine.setZvfsVolmarManager(manager->makeVolume());
    engine.setDiskRef(manager->diskForPath(QStringLiteral("/"), &status));
    engine.setMainWindow(window);
    if (shared)
        ZVFSController::setShared(&engine);
}
