#pragma once

#include <QString>

#include <optional>

// The process's formatter of a time left: one unit at most (days, hours, minutes or seconds, by
// full name), approximate, with the time-remaining phrase: "About 5 minutes remaining". Made on
// first use and kept; safe to use from any thread.
class TimeRemainingFormatter {
public:
    static const TimeRemainingFormatter& shared();

    // The text for a number of seconds; none for a value it cannot render (negative, not finite
    // or beyond its range).
    std::optional<QString> string(double seconds) const;

private:
    TimeRemainingFormatter() = default;
};
