/*
 * Reads and changes how long the location-access recorder keeps its record, and fetches the
 * recorded activity for an export. Reads go to the thread pool, and the awaiting coroutines carry
 * the answer back into the state the picker shows. A change goes straight to the recorder, and its
 * answer triggers a fresh read, so the shown state follows what the recorder reports and not what
 * was asked. Turning off, and cutting six months to seven days, first raise an alert flag;
 * stopRecording and changeDurationToSevenDays then carry out the confirmed change.
 */
#include "LocationAccessReportModel.h"

#include "Support/GuiThread.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include "Platform/LocationAccessRecorder.h"
#include "Platform/LocationService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/SafeFile.h"
#include "Platform/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QString LocationAccessReportModel::kEnabledChangedNotification = QStringLiteral("LocationAccessReportEnabledChanged");

// The recorder handle, made on first use from any thread and shared with the work that outlives
// a call (a read, an export).
class LocationAccessReportModel::Recorder {
public:
    // The lock covers both the test and the making, so two pool threads arriving together still
    // share one handle. The handle is not replaced once made, so the reference stays good after
    // the lock is released, as long as this object lives.
    Platform::LocationAccessRecorder& get()
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_handle)
            m_handle = Platform::location().makeAccessRecorder();
        return *m_handle;
    }
    // Looks without making the handle, unlike get().
    bool isMade() const
    {
        const QMutexLocker lock(&m_mutex);
        return bool(m_handle);
    }

private:
    mutable QMutex m_mutex;
    std::shared_ptr<Platform::LocationAccessRecorder> m_handle;
};

namespace {

// The recorder's export, read as the report: none when there is no file or nothing in it.
std::optional<QByteArray> readExport(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    // This test just writes a log line; whether the export counts as readable is decided by the
    // read below.
    if (!Platform::workspace().isReadableFile(path))
        qCInfo(lcPane, "#TOVK file at this path isn't accessible: %s", qUtf8Printable(path));
    // Only a regular file: a named pipe or a device there would never end.
    QByteArray data;
    QString reason;
    const bool read = Platform::SafeFile::read(path, Platform::SafeFile::kMaxReportBytes, &data, &reason)
                      == Platform::SafeFile::Found::File;
    if (!read)
        return std::nullopt;
    // The recorder made the file for this export alone: no copy of the activity stays behind
    // beside the one the user saves.
    if (!QFile::remove(path))
        qCWarning(lcPane, "The exported location access activity could not be removed: %s", qUtf8Printable(path));
    // Tested after the removal, so an empty export file is deleted too before it is reported as
    // none.
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

// The recorder's interval, read on the pool.
QFuture<int> readInterval(std::shared_ptr<LocationAccessReportModel::Recorder> recorder)
{
    // The task owns a share of the recorder, so the model may be destroyed while the read is still
    // queued or running. Calling get() inside the task also keeps the first making of the handle
    // off the caller's thread.
    return QtConcurrent::run([recorder = std::move(recorder)] { return recorder->get().recordingInterval(); });
}

// The path the recorder's export names, once it answers.
QFuture<QString> exportedPath(std::shared_ptr<LocationAccessReportModel::Recorder> recorder)
{
    // QPromise can be moved but not copied, so a shared pointer lets both the pool task and the
    // recorder's callback hold it. It also keeps the promise alive after this function has
    // returned its future.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([recorder = std::move(recorder), promise] {
        recorder->get().exportActivity([promise](const QString& path) {
            promise->addResult(path);
            promise->finish();
        });
    });
    return future;
}

} // namespace

// Makes an empty holder and asks the platform nothing. Until a first read has answered, the state
// is off whatever the recorder keeps.
LocationAccessReportModel::LocationAccessReportModel(QObject* parent)
    : QObject(parent), m_recorder(std::make_shared<Recorder>())
{
}

LocationAccessReportModel::~LocationAccessReportModel() = default;

// The order is a contract: currentIndex() gives a position in this list, stateTitles() follows it,
// and choose() turns a position back into a state.
QList<LocationAccessReportModel::SupportedStates> LocationAccessReportModel::allCases()
{
    return {SupportedStates::sixMonths, SupportedStates::sevenDays, SupportedStates::off};
}

QString LocationAccessReportModel::title(SupportedStates state)
{
    switch (state) {
    case SupportedStates::sixMonths:
        //: Descriptive Text
        //% "6 months"
        return qtTrId("6 Months");
    case SupportedStates::sevenDays:
        //: Descriptive Text
        //% "7 days"
        return qtTrId("7 Days");
    case SupportedStates::off:
        break;
    }
    //: Descriptive Text
    //% "Off"
    return qtTrId("Off");
}

QStringList LocationAccessReportModel::stateTitles() const
{
    QStringList titles;
    for (SupportedStates state : allCases())
        titles.append(title(state));
    return titles;
}

// The interval must match exactly: 180 gives sixMonths and 7 gives sevenDays, while 30 or 0 gives
// off.
LocationAccessReportModel::SupportedStates LocationAccessReportModel::stateForInterval(int days)
{
    switch (days) {
    case Platform::LocationAccessRecorder::kSixMonths:
        return SupportedStates::sixMonths;
    case Platform::LocationAccessRecorder::kSevenDays:
        return SupportedStates::sevenDays;
    default:
        return SupportedStates::off;
    }
}

bool LocationAccessReportModel::hasRecorder() const
{
    return m_recorder->isMade();
}

void LocationAccessReportModel::setCurrentState(SupportedStates state)
{
    // The task is not awaited. It runs at once up to its first suspension, so for sevenDays the
    // signal below goes out before the recorder has answered, while for off the alert flag is
    // already set.
    setState(state);
    // The picker reads the state again: a choice that only asked for a confirmation goes back.
    emit currentStateChanged();
}

// Index 0 is six months, 1 seven days and 2 off. Anything outside, such as the -1 of a picker
// without a selection, is ignored.
void LocationAccessReportModel::choose(int index)
{
    const QList<SupportedStates> states = allCases();
    if (index >= 0 && index < states.size())
        setCurrentState(states.at(index));
}

QCoro::Task<> LocationAccessReportModel::refresh()
{
    // The model can be destroyed while the read is awaited, so after the suspension its members
    // are reached through this pointer and not through this.
    QPointer<LocationAccessReportModel> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("location access report"));
    // Numbers the reads so that a slow one cannot overwrite a newer answer. If read 1 is still
    // waiting when read 2 starts, the counter stands at 2, and read 1 finds 1 != 2 and drops its
    // result whenever it arrives.
    const quint64 generation = ++m_readGeneration;
    QFuture<int> reading = readInterval(m_recorder);
    const int days = co_await reading;
    // A later read knows better.
    if (self && generation == self->m_readGeneration)
        self->setStateValue(stateForInterval(days));
}

void LocationAccessReportModel::setStateValue(SupportedStates state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit currentStateChanged();
}

QCoro::Task<> LocationAccessReportModel::setState(SupportedStates state)
{
    switch (state) {
    case SupportedStates::off:
        // The recorder is left untouched here; recording stops when stopRecording() is called.
        setPresentStopRecordingAlert(true);
        co_return;
    case SupportedStates::sixMonths:
        setRecordingDays(Platform::LocationAccessRecorder::kSixMonths,
                         "#TOVK Location access record is set to active. Current recording day set:", LogLevel::info);
        co_return;
    case SupportedStates::sevenDays:
        break;
    }
    // Whether seven days cuts six months short is the recorder's to say, now.
    QPointer<LocationAccessReportModel> self(this);
    // The recorder is asked again because m_state is just the last answer and may be out of date.
    // Trusting it could shorten a six-month record without the confirmation.
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("location access report"));
    QFuture<int> reading = readInterval(m_recorder);
    const int days = co_await reading;
    if (!self)
        co_return;
    // With 180 days kept, the choice stops at the alert and the shown state is set to six months.
    // With 7 or no recording there is no longer record to cut, so seven days is set directly.
    if (stateForInterval(days) == SupportedStates::sixMonths) {
        self->setStateValue(SupportedStates::sixMonths);
        self->setPresentChangeDurationReportAlert(true);
        co_return;
    }
    self->setRecordingDays(Platform::LocationAccessRecorder::kSevenDays,
                           "#TOVK Location access record is set to active. Current recording day set:", LogLevel::info);
}

void LocationAccessReportModel::stopRecording()
{
    setRecordingDays(Platform::LocationAccessRecorder::kInactive,
                     "#TOVK Location access record is set to inactive. Current state:", LogLevel::info);
    // m_state still holds the old value here, as the new one arrives with the read after the
    // recorder's answer. The signal makes the picker show that value again meanwhile.
    emit currentStateChanged();
}

void LocationAccessReportModel::changeDurationToSevenDays()
{
    setRecordingDays(Platform::LocationAccessRecorder::kSevenDays,
                     "#TOVK Location access record is set to active. Current recording day set:", LogLevel::error);
    emit currentStateChanged();
}

void LocationAccessReportModel::setRecordingDays(int days, const char* line, LogLevel level)
{
    // The recorder may answer after the model is gone. The pointer is tested inside the GUI-thread
    // call, where the model is used, and not in the callback itself.
    QPointer<LocationAccessReportModel> self(this);
    // Held until the state is read again after the recorder's answer.
    auto loading = std::make_shared<PendingLoads::Token>(PendingLoads::shared().begin(QStringLiteral("location access report")));
    m_recorder->get().setRecordingActive(days, [self, line, level, loading](bool succeeded) {
        const QString message = QLatin1String(line) + QString::number(int(succeeded));
        if (level == LogLevel::error)
            qCCritical(lcPane).noquote() << message;
        else
            qCInfo(lcPane).noquote() << message;
        // refresh() takes its own token before this one is released, so the pending load has no
        // gap between the answer and the new read. The read follows a failed change as well, which
        // brings the display back to what the recorder keeps.
        Sentiva::runOnGuiThread([self, loading] {
            if (self)
                self->refresh();
        });
    });
    // Sent without waiting for the recorder's answer, so a listener learns that a change was
    // requested, not that it succeeded.
    Platform::localCenter().post(kEnabledChangedNotification);
}

// Uses no member after the first suspension: the recorder was handed over by then, and readExport
// is a free function. The export can therefore finish even if the model is destroyed meanwhile.
// The file is read on the pool because it may be large.
QCoro::Task<std::optional<QByteArray>> LocationAccessReportModel::exportReport()
{
    QFuture<QString> exporting = exportedPath(m_recorder);
    const QString path = co_await exporting;
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readExport, path);
    co_return co_await reading;
}

// Signals on a real change alone, so raising a flag that is still set shows no second alert.
// Confirming does not lower it; that takes a call with false.
void LocationAccessReportModel::setPresentStopRecordingAlert(bool present)
{
    if (present == m_presentStopRecordingAlert)
        return;
    m_presentStopRecordingAlert = present;
    emit presentStopRecordingAlertChanged();
}

void LocationAccessReportModel::setPresentChangeDurationReportAlert(bool present)
{
    if (present == m_presentChangeDurationReportAlert)
        return;
    m_presentChangeDurationReportAlert = present;
    emit presentChangeDurationReportAlertChanged();
}
