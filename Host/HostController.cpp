/*
 * Turns the pane's request into one escaped line on standard output, flushed so that a piped
 * reader gets it at once.
 */
#include "HostController.h"

#include "Platform/SafeText.h"

#include <cstdio>

void HostController::switchToExtension(const QString& extensionIdentifier)
{
    const QString line = Platform::SafeText::escaped(extensionIdentifier);
    std::printf("switch-to-extension: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
