#include "SentivaPrefInterface.h"

#include "ZVFSController.h"

#include <QCoreApplication>

namespace {

bool& loadingEnabled()
{
    static bool enabled = true;
    return enabled;
}

} // namespace

namespace SentivaPrefInterface {

ZVFSController* load()
{
    if (!loadingEnabled())
        return nullptr;
    auto* engine = new ZVFSController(QCoreApplication::instance());
    engine->awakeFromInterfaceFile();
    return engine;
}

void setLoadingEnabled(bool enabled)
{
    loadingEnabled() = enabled;
}

} // namespace SentivaPrefInterface
