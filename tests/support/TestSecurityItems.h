#pragma once

#include "Platform/Platform.h"
#include "Security/SecurityItemsManager.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"

// The security rows over the installed machine, with models of their own in place of the pane's
// shared ones (which a test process would otherwise keep from its first machine).
struct TestSecurityItems {
    // The pane model's hardened-mode model, or one of its own when none is given.
    explicit TestSecurityItems(BastraMode* bastraMode = nullptr)
        : ownBastraMode(bastraMode ? nullptr : new BastraMode)
        , manager(ostrem, Platform::services().accessorySecurity, bastraMode ? bastraMode : ownBastraMode.get())
    {
    }

    Ostrem ostrem;
    std::unique_ptr<BastraMode> ownBastraMode;
    SecurityItemsManager manager;
};
