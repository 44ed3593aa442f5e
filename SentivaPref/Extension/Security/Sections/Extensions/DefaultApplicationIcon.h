#pragma once

#include <QImage>

// The generic application icon (the icon of the content type "com.orvane.application-bundle"),
// shown for an extension whose application has no icon of its own. Made on first use, kept for
// the life of the process.
const QImage& defaultApplicationIcon();
