#pragma once

#include <QString>

#include <functional>

namespace Platform {

// The location service's recorder of location-access activity: which programs used location,
// kept for a number of days. A handle made by the location service (LocationService::
// makeAccessRecorder); one handle may be used from several threads.
class LocationAccessRecorder {
public:
    // The days of activity the recorder keeps when active.
    static constexpr int kSixMonths = 180;
    static constexpr int kSevenDays = 7;
    static constexpr int kInactive = 0;

    using SetCompletion = std::function<void(bool succeeded)>;
    using ExportCompletion = std::function<void(const QString& path)>;

    virtual ~LocationAccessRecorder() = default;

    // The number of days the recorder keeps (0 while it is not recording). Reads the recorder's
    // state: call it off the GUI thread.
    virtual int recordingInterval() const = 0;
    // Makes the recorder keep `days` days of activity (0 stops recording and drops what it
    // kept). Returns at once; the completion runs once, on a thread of the recorder's own, with
    // whether the recorder took the change.
    virtual void setRecordingActive(int days, SetCompletion completion) = 0;
    // Writes the recorded activity to a new file of the recorder's choosing, which is the caller's
    // to remove once read. Returns at once; the completion runs once, on a thread of the
    // recorder's own, with the file's path (empty, or naming no file, when the recorder wrote
    // none).
    virtual void exportActivity(ExportCompletion completion) = 0;
};

} // namespace Platform
