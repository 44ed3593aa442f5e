/*
 * Turns a requested size into one edge length and hands back the service's icon.
 */
#include "DiagnosticsModeIconProvider.h"

#include "Platform/DiagnosticsSessionService.h"
#include "Platform/Platform.h"

QImage DiagnosticsModeIconProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    // A 32x48 request asks for 48, one without a valid size for 64.
    const int edge = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64;
    const QImage image = Platform::diagnosticsSession().diagnosticsModeIcon(edge);
    if (size)
        *size = image.size();
    return image;
}
