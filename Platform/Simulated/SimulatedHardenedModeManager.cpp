/*
 * Decides requests to change a mode on worker threads and stores the outcome in a property file,
 * while each manager goes on answering with the mode it first read. What a request needs lives in
 * Shared, which every queued closure co-owns, so a request can outlive its manager. The
 * asynchronous setEnabled starts or parks a closure, the closure runs take, and the result of take
 * goes to the completion. m_mutex guards the cached mode and Shared::mutex the file changes and
 * test controls; code that needs both locks m_mutex first, and must keep that order to avoid a
 * deadlock.
 */
#include "SimulatedHardenedModeManager.h"
#include "StoredValue.h"

#include "ConsoleUser.h"

#include "Platform/ActionLog.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

const QString SimulatedHardenedModeManager::kEnabledKey = QStringLiteral("Enabled");
const QString SimulatedHardenedModeManager::kRefuseRequestsKey = QStringLiteral("RefuseRequests");
const QString SimulatedHardenedModeManager::kRequestKey = QStringLiteral("Request");
const QString SimulatedHardenedModeManager::kAllDevicesKey = QStringLiteral("AllDevices");
const QString SimulatedHardenedModeManager::kRestartRequestedKey = QStringLiteral("RestartRequested");

struct SimulatedHardenedModeManager::Shared {
    Shared(QString path, std::shared_ptr<Platform::ActionLog> actions, std::shared_ptr<Platform::DeviceFacts> deviceFacts,
           std::shared_ptr<Platform::DirectoryService> directory)
        : file(std::move(path)), actions(std::move(actions)), deviceFacts(std::move(deviceFacts)), directory(std::move(directory))
    {
    }

    StateFile file;
    std::shared_ptr<Platform::ActionLog> actions;
    std::shared_ptr<Platform::DeviceFacts> deviceFacts;
    std::shared_ptr<Platform::DirectoryService> directory;
    QMutex mutex;  // one change of the file at a time; guards the test controls
    bool failNext = false;
    bool holding = false;
    std::vector<std::function<void()>> held;

    // Decides one request; an empty result means it was taken. The forced failure comes first, so
    // failNext is used up even by a request that the user check would have turned down. The lock
    // is held to the end, so the log entries of several requests follow the order of their file
    // changes.
    std::optional<Platform::Error> take(bool enabled, bool allDevices)
    {
        const auto error = [](Platform::HardenedModeManager::ErrorCode code, const QString& message) {
            return Platform::Error{QString::fromLatin1(Platform::HardenedModeManager::errorDomain), code, message};
        };
        QMutexLocker lock(&mutex);
        if (std::exchange(failNext, false))
            return error(failed, QStringLiteral("The request could not be taken."));
        const std::optional<Platform::UserRecord> user = consoleUser(*deviceFacts, *directory);
        if (!user || !user->isAdministrator)
            return error(notPermitted, QStringLiteral("Only an administrator can change the hardened mode."));
        std::optional<QString> refusal;
        // The edit can only answer with a bool, so the reason for a refusal leaves through the
        // captured variable. The flag is read inside the edit, before any value is inserted, so a
        // refused request leaves the values untouched.
        const std::optional<QString> failure = file.update([&](QVariantMap& values) {
            if (StoredValue::boolean(values.value(kRefuseRequestsKey), false, file.path(), kRefuseRequestsKey)) {
                refusal = QStringLiteral("The hardened-mode manager refused the request.");
                return false;
            }
            values.insert(kEnabledKey, enabled);
            values.insert(kRequestKey, QVariantMap{{kEnabledKey, enabled}, {kAllDevicesKey, allDevices}});
            values.insert(kRestartRequestedKey, true);
            return true;
        });
        // The refusal is looked at first, so its text wins whatever update itself reports.
        if (refusal || failure)
            return error(failed, refusal.value_or(failure.value_or(QString())));
        actions->record(QStringLiteral("hardened mode: turn %1%2; restart requested")
                            .arg(enabled ? QStringLiteral("on") : QStringLiteral("off"),
                                 allDevices ? QStringLiteral(" on all devices") : QString()));
        return std::nullopt;
    }
};

SimulatedHardenedModeManager::SimulatedHardenedModeManager(const Machine& machine,
                                                           std::shared_ptr<Platform::ActionLog> actions,
                                                           std::shared_ptr<Platform::DeviceFacts> deviceFacts,
                                                           std::shared_ptr<Platform::DirectoryService> directory)
    : m_shared(std::make_shared<Shared>(machine.path(QStringLiteral("hardenedmode.plist")), std::move(actions),
                                        std::move(deviceFacts), std::move(directory)))
{
}

SimulatedHardenedModeManager::~SimulatedHardenedModeManager() = default;

bool SimulatedHardenedModeManager::enabled() const
{
    QMutexLocker lock(&m_mutex);
    // An absent value counts as off, and that answer is cached too: a request that take stores
    // later does not change what this object returns.
    if (!m_enabled)
        m_enabled = m_shared->file.read().boolean(kEnabledKey).value_or(false);
    return *m_enabled;
}

void SimulatedHardenedModeManager::setEnabled(bool enabled, const QVariantMap& options, Completion completion)
{
    const bool allDevices = options.value(QString::fromLatin1(allDevicesOption)).toBool();
    // Captures the shared state and not this. The completion is called on the worker thread, after
    // take has returned and let go of its lock, so it may itself make another request.
    auto request = [shared = m_shared, enabled, allDevices, completion = std::move(completion)] {
        (void)QtConcurrent::run([shared, enabled, allDevices, completion] { completion(shared->take(enabled, allDevices)); });
    };
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->holding) {
        m_shared->held.push_back(std::move(request));
        return;
    }
    lock.unlock();
    request();
}

bool SimulatedHardenedModeManager::setEnabled(bool enabled, QString* error)
{
    // m_mutex is held across the write and the cache assignment; otherwise enabled() could read
    // the old file in between. The cache changes only once the write has succeeded.
    QMutexLocker lock(&m_mutex);
    QMutexLocker fileLock(&m_shared->mutex);
    if (!succeeded(m_shared->file.update([enabled](QVariantMap& values) {
        values.insert(kEnabledKey, enabled);
        values.remove(kRequestKey);
        values.remove(kRestartRequestedKey);
        return true;
    }), error))
        return false;
    m_enabled = enabled;
    return true;
}

bool SimulatedHardenedModeManager::setRefusingRequests(bool refuse, QString* error)
{
    // The same lock as in take: within this process a request sees the flag either wholly before
    // or wholly after this change.
    QMutexLocker lock(&m_shared->mutex);
    return succeeded(m_shared->file.update([refuse](QVariantMap& values) {
        values.insert(kRefuseRequestsKey, refuse);
        return true;
    }), error);
}

std::optional<QStringList> SimulatedHardenedModeManager::describe() const
{
    const StateFile::Contents contents = m_shared->file.read();
    if (contents.error)
        return std::nullopt;
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QStringList lines{QStringLiteral("mode: ") + onOff(contents.boolean(kEnabledKey).value_or(false))};
    if (const std::optional<QVariantMap> fields = contents.dictionary(kRequestKey)) {
        // A missing entry reads as false. The joined name, such as "Request.AllDevices", tells
        // which nested value is meant.
        const auto field = [&](const QString& key) {
            return StoredValue::boolean(fields->value(key), false, contents.path, kRequestKey + QLatin1Char('.') + key);
        };
        lines.append(QStringLiteral("request: turn %1%2")
                         .arg(onOff(field(kEnabledKey)), field(kAllDevicesKey) ? QStringLiteral(" on all devices") : QString()));
    }
    if (contents.boolean(kRestartRequestedKey).value_or(false))
        lines.append(QStringLiteral("restart requested"));
    if (contents.boolean(kRefuseRequestsKey).value_or(false))
        lines.append(QStringLiteral("refusing requests"));
    return lines;
}

void SimulatedHardenedModeManager::failNextRequest()
{
    QMutexLocker lock(&m_shared->mutex);
    // A flag and not a count: two calls before the next request still fail just one.
    m_shared->failNext = true;
}

void SimulatedHardenedModeManager::holdRequests()
{
    // Affects requests made from now on; one already handed to a worker thread goes ahead.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->holding = true;
}

void SimulatedHardenedModeManager::releaseRequests()
{
    std::vector<std::function<void()>> held;
    {
        // Holding ends and the queue is emptied under one lock, so a request arriving meanwhile is
        // either in this batch or starts directly, and none stays parked. The batch is started
        // after unlocking, in order of arrival.
        QMutexLocker lock(&m_shared->mutex);
        m_shared->holding = false;
        held.swap(m_shared->held);
    }
    for (const auto& request : held)
        request();
}

} // namespace Simulated
