#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/Clock.h"
#include "Platform/LocationAccessRecorder.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace Simulated {

// The location-access recorder's state in the machine: its interval in locationrecorder.plist
// ({ "IntervalDays": number }, none: not recording) and the recorded activity, as the recorder
// would export it, in locationrecorder/activity.json ({ "LocationAccessActivity": [ { …,
// "Accessed": ISO 8601 date } ] }). A new interval keeps only what it covers: stopping deletes
// the activity, and a number of days deletes the accesses dated before them. Each export writes a
// new file under locationrecorder/exports/, which is its caller's to remove. The recorder's work
// runs on a thread of its own, in order.
class SENTIVA_SIMULATED_EXPORT SimulatedLocationAccessRecording final : public std::enable_shared_from_this<SimulatedLocationAccessRecording> {
public:
    SimulatedLocationAccessRecording(Machine machine, std::shared_ptr<Platform::Clock> clock);
    ~SimulatedLocationAccessRecording();

    static const QString kIntervalKey;  // "IntervalDays"
    static const QString kActivityKey;  // "LocationAccessActivity"
    static const QString kAccessedKey;  // "Accessed"

    QString stateFile() const;
    QString activityFile() const;
    QString exportsDir() const;

    // The days kept; 0 without a state file or when it cannot be read (logged).
    int interval() const;
    // What the owner's tools do: the new interval, and then the activity cut to it (0: deleted),
    // holding the activity's lock across processes. Fail with the reason: a negative day count or
    // a state that cannot be read or written (nothing changes), an activity that cannot be cut
    // (the interval is stored, the activity stays whole).
    bool setInterval(int days, QString* error = nullptr);
    // Replaces the recorded activity with these bytes, as they are, under the activity's lock.
    bool setActivity(const QByteArray& activity, QString* error = nullptr);
    // A new export file holding the activity ("[]" when nothing was recorded); its path, or none
    // with the reason.
    std::optional<QString> exportActivity(QString* error = nullptr);

    // Runs the recorder's work on its own thread.
    void run(std::function<void()> work);
    // Waits until the work handed to run() so far is done (tests, dovractl).
    void waitForIdle();

    // Test controls: the next export writes no file (its completion names a path where there is
    // none); the next set is refused (its completion gets false, nothing changes).
    void failNextExport() { m_failNextExport = true; }
    void refuseNextSet() { m_refuseNextSet = true; }
    bool takeFailNextExport() { return m_failNextExport.exchange(false); }
    bool takeRefuseNextSet() { return m_refuseNextSet.exchange(false); }
    // How many recorder handles the location service made.
    int handlesMade() const { return m_handlesMade; }
    void countHandle() { ++m_handlesMade; }

private:
    // Cuts the activity to the last `days` days (0: deletes it). Accesses without a readable date,
    // and activity the recorder cannot read as its own, cannot be dated and stay. Call it with
    // m_mutex and the activity's FileLock held.
    bool keepOnlyDays(int days, QString* error);

    Machine m_machine;
    std::shared_ptr<Platform::Clock> m_clock;
    QThreadPool m_thread;
    mutable QMutex m_mutex;  // one change of the files at a time
    std::atomic_bool m_failNextExport = false;
    std::atomic_bool m_refuseNextSet = false;
    std::atomic_int m_handlesMade = 0;
};

// A handle over the machine's recorder.
class SimulatedLocationAccessRecorder final : public Platform::LocationAccessRecorder {
public:
    explicit SimulatedLocationAccessRecorder(std::shared_ptr<SimulatedLocationAccessRecording> recording);

    int recordingInterval() const override;
    void setRecordingActive(int days, SetCompletion completion) override;
    void exportActivity(ExportCompletion completion) override;

private:
    std::shared_ptr<SimulatedLocationAccessRecording> m_recording;
};

} // namespace Simulated
