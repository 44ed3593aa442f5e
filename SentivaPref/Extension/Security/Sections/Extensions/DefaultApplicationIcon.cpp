/*
 * Asks the platform's icon service once; initialization of the static local is thread-safe, so
 * concurrent first callers share one image.
 */
#include "DefaultApplicationIcon.h"

#include "Support/FSUtil.h"

#include "Platform/IconService.h"
#include "Platform/Platform.h"

const QImage& defaultApplicationIcon()
{
    static const QImage icon =
        Platform::icons().iconForContentType(QStringLiteral("com.orvane.application-bundle"), FSUtil::kIconSize);
    return icon;
}
