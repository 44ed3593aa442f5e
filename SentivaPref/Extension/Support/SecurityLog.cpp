/*
 * Writes signposts as info lines on the pane logger. beginInterval logs the start and returns an
 * action that logs the end through endInterval; the open flag they share tells a first end from a
 * repeated one.
 */
#include "SecurityLog.h"

#include "Support/Logging.h"

SecurityLog& SecurityLog::shared()
{
    static SecurityLog instance;
    return instance;
}

QString SecurityLog::name(SignpostType type)
{
    switch (type) {
    case SignpostType::paneLoadStart: return QStringLiteral("Pane load start");
    case SignpostType::konsaServicesLoad: return QStringLiteral("Load Konsa Services");
    }
    return {};
}

void SecurityLog::signpostEvent(SignpostType type, const QString& message) const
{
    // The message is filled in last, so a "%1" inside it is not taken for a placeholder.
    if (lcPane().isInfoEnabled())
        qCInfo(lcPane).noquote() << QStringLiteral("signpost event \"%1\" id=%2: %3")
                                        .arg(name(type)).arg(kExclusiveId, 0, 16).arg(message);
}

SecurityLog::EndAction SecurityLog::beginInterval(SignpostType type, const QString& message) const
{
    if (lcPane().isInfoEnabled())
        qCInfo(lcPane).noquote() << QStringLiteral("signpost begin \"%1\" id=%2: %3")
                                        .arg(name(type)).arg(kExclusiveId, 0, 16).arg(message);
    // Held by shared pointer because a std::function can be copied: ending through one copy marks
    // the interval ended for all of them.
    auto state = std::make_shared<IntervalState>(IntervalState{kExclusiveId});
    return [this, type, state](const QString& endMessage) { endInterval(type, *state, endMessage); };
}

void SecurityLog::endInterval(SignpostType type, IntervalState& state, const QString& message) const
{
    // The flag is updated even when info logging is off, so a second end after logging is turned
    // on is still reported as already ended.
    const bool wasOpen = state.open;
    state.open = false;
    if (!lcPane().isInfoEnabled())
        return;
    if (wasOpen)
        qCInfo(lcPane).noquote() << QStringLiteral("signpost end \"%1\" id=%2: %3")
                                        .arg(name(type)).arg(state.id, 0, 16).arg(message);
    else
        qCInfo(lcPane).noquote() << QStringLiteral("signpost end \"%1\" id=%2: [Error] Interval already ended")
                                        .arg(name(type)).arg(state.id, 0, 16);
}
