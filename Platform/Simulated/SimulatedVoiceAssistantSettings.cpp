/*
 * Serves asynchronous requests for a settings file through connections that share one block of
 * state with the service. Each request runs as a task on the global thread pool, first takes any
 * injected failure, then uses the file under the shared mutex, and reports through its completion.
 * The service's own methods work on the same state synchronously, under the same mutex, and bypass
 * the injected failure.
 */
#include "SimulatedVoiceAssistantSettings.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

const QString SimulatedVoiceAssistantSettings::kStatusKey = QStringLiteral("DataSharingStatus");
const QString SimulatedVoiceAssistantSettings::kPropagateKey = QStringLiteral("PropagateToHomeAccessories");
const QString SimulatedVoiceAssistantSettings::kSourceKey = QStringLiteral("ChangeSource");
const QString SimulatedVoiceAssistantSettings::kReasonKey = QStringLiteral("ChangeReason");

// The state that connections share with the service; requests keep it alive while they run.
struct SimulatedVoiceAssistantSettings::Shared {
    explicit Shared(QString path) : file(std::move(path)) {}

    StateFile file;
    // Guards the file, the flag and the counter. It is not recursive, and injectedFailure() locks
    // it itself, so that must be called before a request takes the lock.
    mutable QMutex mutex;
    bool failNextRequest = false;
    // Counts successful writes made through connections; storeStatus() does not add to it.
    int writes = 0;

    // Takes the injected failure, if any.
    std::optional<Platform::Error> injectedFailure()
    {
        QMutexLocker lock(&mutex);
        // Testing and clearing happen under one lock, so of two requests running at once just one
        // takes the failure.
        if (!std::exchange(failNextRequest, false))
            return std::nullopt;
        return unavailable(QStringLiteral("The assistant’s settings service did not answer."));
    }
    static Platform::Error unavailable(const QString& message)
    {
        return {QString::fromLatin1(errorDomain), Platform::VoiceAssistantSettings::unavailable, message};
    }
};

namespace {

class Connection final : public Platform::VoiceAssistantSettingsConnection {
public:
    explicit Connection(std::shared_ptr<SimulatedVoiceAssistantSettings::Shared> shared) : m_shared(std::move(shared)) {}

    // The task captures the shared state and not the connection, so the connection may be gone
    // before the answer comes. The completion runs on a pool thread, once on each path and with
    // the mutex released, so it may call back into the service.
    void getDataSharingStatus(StatusCompletion completion) override
    {
        (void)QtConcurrent::run([shared = m_shared, completion = std::move(completion)] {
            if (std::optional<Platform::Error> failure = shared->injectedFailure()) {
                completion(undetermined, failure);
                return;
            }
            // Declared outside the locked block so that the contents outlive the lock and the
            // completion can run without it.
            StateFile::Contents contents;
            {
                QMutexLocker lock(&shared->mutex);
                contents = shared->file.read();
            }
            if (contents.error) {
                completion(undetermined, SimulatedVoiceAssistantSettings::Shared::unavailable(*contents.error));
                return;
            }
            completion(int(contents.integer(SimulatedVoiceAssistantSettings::kStatusKey).value_or(0)), std::nullopt);
        });
    }

    void setDataSharingStatus(int status, bool propagateToHomeAccessories, int source, const QString& reason,
                              Completion completion) override
    {
        (void)QtConcurrent::run([shared = m_shared, status, propagateToHomeAccessories, source, reason,
                                 completion = std::move(completion)] {
            // Taken before the file is touched: a request failed this way stores nothing and is
            // not counted.
            if (std::optional<Platform::Error> failure = shared->injectedFailure()) {
                completion(failure);
                return;
            }
            std::optional<QString> error;
            {
                QMutexLocker lock(&shared->mutex);
                error = shared->file.update([&](QVariantMap& values) {
                    // The four values go into one update, so the status and the details stored
                    // with it come from the same request.
                    values.insert(SimulatedVoiceAssistantSettings::kStatusKey, qint64(status));
                    values.insert(SimulatedVoiceAssistantSettings::kPropagateKey, propagateToHomeAccessories);
                    values.insert(SimulatedVoiceAssistantSettings::kSourceKey, qint64(source));
                    values.insert(SimulatedVoiceAssistantSettings::kReasonKey, reason);
                    return true;
                });
                // Still under the lock that covered the write, so writeCount() cannot see the new
                // file with the old count.
                if (!error)
                    ++shared->writes;
            }
            completion(error ? std::optional(SimulatedVoiceAssistantSettings::Shared::unavailable(*error)) : std::nullopt);
        });
    }

private:
    std::shared_ptr<SimulatedVoiceAssistantSettings::Shared> m_shared;
};

} // namespace

SimulatedVoiceAssistantSettings::SimulatedVoiceAssistantSettings(const Machine& machine)
    : m_shared(std::make_shared<Shared>(machine.path(QStringLiteral("assistant.plist"))))
{
}

std::shared_ptr<Platform::VoiceAssistantSettingsConnection> SimulatedVoiceAssistantSettings::makeConnection()
{
    return std::make_shared<Connection>(m_shared);
}

std::optional<QVariantMap> SimulatedVoiceAssistantSettings::state() const
{
    QMutexLocker lock(&m_shared->mutex);
    // A file that cannot be read gives none; one that is readable but holds no values gives an
    // empty map.
    const StateFile::Contents contents = m_shared->file.read();
    if (contents.error)
        return std::nullopt;
    return contents.values;
}

bool SimulatedVoiceAssistantSettings::storeStatus(int status, QString* error)
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->file.updateOrWarn([status](QVariantMap& values) {
        // Only the status is replaced; the source, reason and propagation values of the last
        // connection request stay in the file.
        values.insert(kStatusKey, qint64(status));
        return true;
    }, error);
}

void SimulatedVoiceAssistantSettings::failNextRequest()
{
    QMutexLocker lock(&m_shared->mutex);
    // A flag and not a count: setting it twice before a request still fails only one.
    m_shared->failNextRequest = true;
}

int SimulatedVoiceAssistantSettings::writeCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->writes;
}

} // namespace Simulated
