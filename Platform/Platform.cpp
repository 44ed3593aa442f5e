#include "Platform.h"

#include <QtGlobal>

namespace Platform {
namespace {
Services& installed()
{
    static Services s;
    return s;
}
bool isInstalled = false;
} // namespace

const Services& services()
{
    Q_ASSERT_X(isInstalled, "Platform::services", "no platform installed");
    return installed();
}

void install(Services s)
{
    installed() = std::move(s);
    isInstalled = true;
}

void uninstall()
{
    installed() = Services{};
    isInstalled = false;
}

} // namespace Platform
