/*
 * Gates the simulated volume object behind two checks, the build's policy first and then a stored
 * setting, and wraps a caller's manager in that double.
 */
#include "QAFDEDirector.h"

#include "FakeVolmarZVFS.h"

#include "Platform/Defaults.h"
#include "Platform/InternalPolicy.h"
#include "Platform/Platform.h"

QAFDEDirector* QAFDEDirector::shared()
{
    static QAFDEDirector* const director = isSimulationOn() ? new QAFDEDirector : nullptr;
    return director;
}

bool QAFDEDirector::isSimulationOn()
{
    if (!Platform::allowsInternalSecurityPolicies(Platform::deviceFacts(), QStringLiteral("com.orvane.zemvar")))
        return false;
    const QVariant enabled = Platform::defaults().value(FakeVolmarZVFS::kDomain, QStringLiteral("enabled"));
    // The type is checked because toBool() also converts other values: a stored 1 or "true" would
    // convert to true, yet leaves the simulation off.
    return enabled.typeId() == QMetaType::Bool && enabled.toBool();
}

std::shared_ptr<Platform::DiskManagementVolume>
QAFDEDirector::zvfsManagerWithVolmarManager(std::shared_ptr<Platform::DiskManagementManager> manager) const
{
    return std::make_shared<FakeVolmarZVFS>(std::move(manager));
}
