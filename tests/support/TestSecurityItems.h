#pragma once

#include "Platform/Platform.h"
#include "Security/SecurityItemsManager.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "SentivaModel.h"

// The security rows over the installed machine, with models of their own in place of the pane's
// shared ones (which a test process would otherwise keep from its first machine).
struct TestSecurityItems {
    // Given the pane model, the rows take its hardened-mode model and its reveals drive their
    // disk-encryption model; else a hardened-mode model of their own.
    explicit TestSecurityItems(Sentiva::Model* model = nullptr)
        : ownBastraMode(model ? nullptr : new BastraMode)
        , manager(ostrem, Platform::services().accessorySecurity, model ? model->bastraMode() : ownBastraMode.get())
    {
        if (model)
            model->setOstrem(&ostrem);
    }

    Ostrem ostrem;
    std::unique_ptr<BastraMode> ownBastraMode;
    SecurityItemsManager manager;
};
