#include "HostController.h"

#include <cstdio>

void HostController::switchToExtension(const QString& extensionIdentifier)
{
    std::printf("switch-to-extension: %s\n", extensionIdentifier.toUtf8().constData());
    std::fflush(stdout);
}
