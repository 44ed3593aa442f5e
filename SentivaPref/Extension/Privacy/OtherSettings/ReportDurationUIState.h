#pragma once

#include <QMetaType>
#include <QObject>

// The duration a report keeps its data for, as the report's picker shows it: the value the
// picker shows, and the value confirmed and written to the report's store (seconds; 0: the report
// is off). The two differ while a choice waits for authentication or confirmation; the store is
// written only while they are equal. A state is replaced whole, never changed in place.
struct ReportDurationUIState {
    Q_GADGET
    Q_PROPERTY(double userPresentedValue MEMBER userPresentedValue CONSTANT)
    Q_PROPERTY(double committedValue MEMBER committedValue CONSTANT)

public:
    double userPresentedValue = 0;
    double committedValue = 0;

    bool isSettled() const { return userPresentedValue == committedValue; }
    bool operator==(const ReportDurationUIState&) const = default;
};

Q_DECLARE_METATYPE(ReportDurationUIState)
