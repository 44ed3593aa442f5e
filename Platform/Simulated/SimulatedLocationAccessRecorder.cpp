/*
 * Keeps the location recorder's interval in a state file and its activity in a JSON file, and
 * writes each export to a new file. The handle class reads the interval directly, but queues
 * changes and exports on the recording's single thread, where their completions are called as
 * well. Changes and exports hold m_mutex, and those that write the activity also hold its file
 * lock, taken after the mutex. A new interval is stored first and the activity cut to it second,
 * so a failure in between leaves the activity whole.
 */
#include "SimulatedLocationAccessRecorder.h"

#include "MachineFile.h"
#include "StateFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <limits>

namespace Simulated {

const QString SimulatedLocationAccessRecording::kIntervalKey = QStringLiteral("IntervalDays");
const QString SimulatedLocationAccessRecording::kActivityKey = QStringLiteral("LocationAccessActivity");
const QString SimulatedLocationAccessRecording::kAccessedKey = QStringLiteral("Accessed");

SimulatedLocationAccessRecording::SimulatedLocationAccessRecording(Machine machine, std::shared_ptr<Platform::Clock> clock)
    : m_machine(std::move(machine)), m_clock(std::move(clock))
{
    // One thread at most is what makes queued work run one job after another, in the order it was
    // handed in.
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("Location access recorder"));
}

SimulatedLocationAccessRecording::~SimulatedLocationAccessRecording()
{
    // Queued work uses this object through a plain pointer, so it must end before the members go.
    // The pool's own destructor waits too, but m_mutex and the test flags are declared after the
    // pool and would already be destroyed by then.
    m_thread.waitForDone();
}

QString SimulatedLocationAccessRecording::stateFile() const
{
    return m_machine.path(QStringLiteral("locationrecorder.plist"));
}

QString SimulatedLocationAccessRecording::activityFile() const
{
    return m_machine.path(QStringLiteral("locationrecorder/activity.json"));
}

QString SimulatedLocationAccessRecording::exportsDir() const
{
    return m_machine.path(QStringLiteral("locationrecorder/exports"));
}

int SimulatedLocationAccessRecording::interval() const
{
    const StateFile::Contents state = StateFile(stateFile()).read();
    const std::optional<qint64> days = state.integer(kIntervalKey);
    // Zero, a negative number and one too large for an int all read as 0, which means not
    // recording.
    return days && *days > 0 && *days <= std::numeric_limits<int>::max() ? int(*days) : 0;
}

bool SimulatedLocationAccessRecording::setInterval(int days, QString* error)
{
    if (days < 0) {
        if (error)
            *error = QStringLiteral("the number of days must not be negative, got %1").arg(days);
        return false;
    }
    const QMutexLocker lock(&m_mutex);
    // An activity that cannot be cut (its folder a link out, a pipe in its place) refuses the
    // change before anything is stored.
    if (const QString unusable = MachineFile::unusable(activityFile()); !unusable.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot change %1: %2").arg(activityFile(), unusable);
        return false;
    }
    // The interval first: a state that refuses it keeps the activity whole. The activity is cut
    // once the interval that asks for it is stored.
    const std::optional<QString> failure = StateFile(stateFile()).update([&](QVariantMap& values) {
        // A 0 is stored like any other number; interval() reads it the same as no entry.
        values.insert(kIntervalKey, days);
        return true;
    });
    if (!succeeded(failure, error))
        return false;
    // From here on the new interval is already stored, so a lock that cannot be had returns false
    // with only the activity unchanged.
    FileLock activityLock(activityFile());
    if (const std::optional<QString> locked = activityLock.acquire()) {
        if (error)
            *error = *locked;
        return false;
    }
    // Kept apart from the caller's error so that the message can also say that the interval
    // stands.
    QString cutFailure;
    if (!keepOnlyDays(days, &cutFailure)) {
        if (error)
            *error = QStringLiteral("the interval is stored, but the activity was kept whole: %1").arg(cutFailure);
        return false;
    }
    return true;
}

bool SimulatedLocationAccessRecording::keepOnlyDays(int days, QString* error)
{
    if (days == 0)
        return MachineFile::remove(activityFile(), error);
    QByteArray bytes;
    // No activity file means nothing to cut, which is a success. A refused one fails, with the
    // reason read() was given a place for.
    switch (MachineFile::read(activityFile(), Platform::SafeFile::kMaxReportBytes, &bytes, error)) {
    case Platform::SafeFile::Found::Missing:
        return true;
    case Platform::SafeFile::Found::Refused:
        return false;
    case Platform::SafeFile::Found::File:
        break;
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonObject activity = document.object();
    // Bytes that are not JSON give a null document and end here as well: the file stays as it is
    // and the cut counts as done.
    if (!document.isObject() || !activity.value(kActivityKey).isArray())
        return true;
    const QDateTime oldest = m_clock->now().addDays(-days);
    QJsonArray kept;
    const QJsonArray accesses = activity.value(kActivityKey).toArray();
    for (const QJsonValue& access : accesses) {
        const QDateTime accessed = QDateTime::fromString(access.toObject().value(kAccessedKey).toString(), Qt::ISODate);
        // The limit itself is kept: with 7 days, an access dated exactly seven days before now
        // stays and one a second older goes. A date that cannot be parsed keeps its access.
        if (!accessed.isValid() || accessed >= oldest)
            kept.append(access);
    }
    // Nothing was dropped, so the file is not rewritten and keeps its exact bytes.
    if (kept.size() == accesses.size())
        return true;
    // Only the array is replaced; other entries of the object are written back with it.
    activity.insert(kActivityKey, kept);
    return writeOwnerOnlyFile(activityFile(), QJsonDocument(activity).toJson(QJsonDocument::Indented), error);
}

bool SimulatedLocationAccessRecording::setActivity(const QByteArray& activity, QString* error)
{
    const QMutexLocker lock(&m_mutex);
    FileLock activityLock(activityFile());
    if (const std::optional<QString> locked = activityLock.acquire()) {
        if (error)
            *error = *locked;
        return false;
    }
    // The bytes are not parsed, so the file may hold something other than activity JSON, which
    // keepOnlyDays() then leaves alone.
    return writeOwnerOnlyFile(activityFile(), activity, error);
}

std::optional<QString> SimulatedLocationAccessRecording::exportActivity(QString* error)
{
    const QMutexLocker lock(&m_mutex);
    QByteArray activity;
    QString reason;
    switch (MachineFile::read(activityFile(), Platform::SafeFile::kMaxReportBytes, &activity, &reason)) {
    case Platform::SafeFile::Found::Missing:
        activity = "[]";
        break;
    case Platform::SafeFile::Found::Refused:
        if (error)
            *error = reason;
        return std::nullopt;
    case Platform::SafeFile::Found::File:
        break;
    }
    // A fresh UUID in each name keeps an export from overwriting an earlier one that its caller
    // still holds.
    const QString path = QDir(exportsDir()).filePath(
        QStringLiteral("LocationAccessActivity-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!writeOwnerOnlyFile(path, activity, error))
        return std::nullopt;
    return path;
}

void SimulatedLocationAccessRecording::run(std::function<void()> work)
{
    m_thread.start(std::move(work));
}

void SimulatedLocationAccessRecording::waitForIdle()
{
    // Must not be called from work running on the recorder's thread: that work would wait for
    // itself to end.
    m_thread.waitForDone();
}

SimulatedLocationAccessRecorder::SimulatedLocationAccessRecorder(std::shared_ptr<SimulatedLocationAccessRecording> recording)
    : m_recording(std::move(recording))
{
}

int SimulatedLocationAccessRecorder::recordingInterval() const
{
    return m_recording->interval();
}

void SimulatedLocationAccessRecorder::setRecordingActive(int days, SetCompletion completion)
{
    // The recording waits for its thread before it goes: its work holds no reference to it.
    SimulatedLocationAccessRecording* recording = m_recording.get();
    // A shared pointer captured here could turn out to be the last one; the destructor would then
    // run on the recorder's thread and wait for itself.
    recording->run([recording, days, completion = std::move(completion)] {
        // Taken when the job runs, not when it is queued, so a refusal armed in between hits a job
        // already waiting. Taking it clears it, so one job is refused.
        if (recording->takeRefuseNextSet()) {
            completion(false);
            return;
        }
        QString error;
        const bool set = recording->setInterval(days, &error);
        if (!set)
            qCWarning(lcMachineState).noquote() << "The location access recorder cannot change its interval:" << error;
        completion(set);
    });
}

void SimulatedLocationAccessRecorder::exportActivity(ExportCompletion completion)
{
    SimulatedLocationAccessRecording* recording = m_recording.get();
    recording->run([recording, completion = std::move(completion)] {
        if (recording->takeFailNextExport()) {
            // The caller gets a plausible path in the exports folder that nothing was written to,
            // unlike a real failure, which gives an empty one.
            const QString name = QStringLiteral("missing-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
            completion(QDir(recording->exportsDir()).filePath(name));
            return;
        }
        QString error;
        const std::optional<QString> path = recording->exportActivity(&error);
        if (!path)
            qCWarning(lcMachineState).noquote() << "The location access recorder cannot export its activity:" << error;
        completion(path.value_or(QString()));
    });
}

} // namespace Simulated
