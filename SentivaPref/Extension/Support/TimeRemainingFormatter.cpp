#include "TimeRemainingFormatter.h"

#include "Support/LocalizedFormat.h"

#include <array>
#include <cmath>

namespace {

enum class Unit { second, minute, hour, day };

struct UnitLength {
    Unit unit;
    double seconds;
};

// Largest first.
constexpr std::array<UnitLength, 4> kUnits{{
    {Unit::day, 86400.0},
    {Unit::hour, 3600.0},
    {Unit::minute, 60.0},
    {Unit::second, 1.0},
}};

// About a hundred million years: beyond that the count no longer fits the text's number.
constexpr double kLongest = 86400.0 * 365.0 * 1e8;

QString duration(Unit unit, qint64 count)
{
    const QString number = formattedCount(count);
    switch (unit) {
    case Unit::day:
        if (count == 1) {
            //: A duration of one day
            //% "1 day"
            return qtTrId("1 day");
        }
        //: A duration of several days; %@ is the number
        //% "%@ days"
        return fillPlaceholders(qtTrId("%@ days"), {number});
    case Unit::hour:
        if (count == 1) {
            //: A duration of one hour
            //% "1 hour"
            return qtTrId("1 hour");
        }
        //: A duration of several hours; %@ is the number
        //% "%@ hours"
        return fillPlaceholders(qtTrId("%@ hours"), {number});
    case Unit::minute:
        if (count == 1) {
            //: A duration of one minute
            //% "1 minute"
            return qtTrId("1 minute");
        }
        //: A duration of several minutes; %@ is the number
        //% "%@ minutes"
        return fillPlaceholders(qtTrId("%@ minutes"), {number});
    case Unit::second:
        if (count == 1) {
            //: A duration of one second
            //% "1 second"
            return qtTrId("1 second");
        }
        //: A duration of several seconds; %@ is the number
        //% "%@ seconds"
        return fillPlaceholders(qtTrId("%@ seconds"), {number});
    }
    return QString();
}

} // namespace

const TimeRemainingFormatter& TimeRemainingFormatter::shared()
{
    static const TimeRemainingFormatter formatter;
    return formatter;
}

std::optional<QString> TimeRemainingFormatter::string(double seconds) const
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kLongest)
        return std::nullopt;
    // The largest unit the time fills at least once; rounding up into the next unit takes it.
    std::size_t index = kUnits.size() - 1;
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        if (seconds >= kUnits[i].seconds) {
            index = i;
            break;
        }
    }
    qint64 count = std::llround(seconds / kUnits[index].seconds);
    if (index > 0 && double(count) * kUnits[index].seconds >= kUnits[index - 1].seconds) {
        --index;
        count = std::llround(seconds / kUnits[index].seconds);
    }
    // Under a second still left reads as a second.
    if (count == 0 && seconds > 0.0)
        count = 1;
    //: The time left in a task; %@ is an approximate duration such as "5 minutes"
    //% "About %@ remaining"
    return fillPlaceholders(qtTrId("About %@ remaining"), {duration(kUnits[index].unit, count)});
}
