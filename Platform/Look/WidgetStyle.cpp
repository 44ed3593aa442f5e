/*
 * Keeps one process-wide callback and passes it each non-null theme; while none is set, themes are
 * ignored.
 */
#include "WidgetStyle.h"

namespace {

WidgetStyle::Receiver& receiver()
{
    static WidgetStyle::Receiver current;
    return current;
}

} // namespace

void WidgetStyle::setReceiver(Receiver receiver)
{
    ::receiver() = std::move(receiver);
}

void WidgetStyle::useTheme(QObject* theme) const
{
    if (theme && receiver())
        receiver()(theme);
}
