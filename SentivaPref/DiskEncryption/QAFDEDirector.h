#pragma once

#include "Platform/DiskManagement.h"

#include <memory>

// Decides whether the disk-encryption engine runs against the QA double of the volume object:
// on an internal build ("com.orvane.zemvar" may use internal security policies) whose QA domain
// says "enabled". GUI thread.
class QAFDEDirector {
public:
    // The director, or none while the simulation is off; decided once per process.
    static QAFDEDirector* shared();
    // Whether the simulation is on now (what shared() decides once).
    static bool isSimulationOn();

    // A new double for the manager.
    std::shared_ptr<Platform::DiskManagementVolume>
    zvfsManagerWithVolmarManager(std::shared_ptr<Platform::DiskManagementManager> manager) const;
};
