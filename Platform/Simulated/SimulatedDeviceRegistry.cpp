/*
 * Plays a device registry with two services, each backed by its own state file: a credential
 * manager that answers framed requests and a processor trace device whose buffer request takes
 * effect at a restart. A caller gets a service handle, opens a connection on it and makes calls
 * through that connection. Registration is read from the file when it is needed, so a change of it
 * shows in the next step that asks. m_mutex guards the handle tables, the injected failures and
 * the file updates; it must be released before update(), which takes it itself.
 */
#include "SimulatedDeviceRegistry.h"
#include "StoredValue.h"

#include "KredoFrames.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Simulated {

// The class names also form the names of the state files, so a changed name would no longer find
// the existing state.
const QString SimulatedDeviceRegistry::kCredentialManagerClass = QStringLiteral("OrvaneCredentialManager");
const QString SimulatedDeviceRegistry::kProcessorTraceClass = QStringLiteral("OrvaneProcessorTraceDevice");
const QString SimulatedDeviceRegistry::kRegisteredKey = QStringLiteral("Registered");
const QString SimulatedDeviceRegistry::kVersionKey = QStringLiteral("Version");
const QString SimulatedDeviceRegistry::kStatusKey = QStringLiteral("Status");
const QString SimulatedDeviceRegistry::kProfileKey = QStringLiteral("Profile");
const QString SimulatedDeviceRegistry::kBufferSizeKey = QStringLiteral("BufferSize");
// The allocated size is the one in force; the requested size replaces it at restart().
const QString SimulatedDeviceRegistry::kAllocatedKey = QStringLiteral("AllocatedBufferSize");
const QString SimulatedDeviceRegistry::kRequestedKey = QStringLiteral("RequestedBufferSize");
// Holds a nested map with the three keys below, which do not stand at the top level of the file.
const QString SimulatedDeviceRegistry::kCapabilitiesKey = QStringLiteral("DeviceCapabilities");
const QString SimulatedDeviceRegistry::kProductionKey = QStringLiteral("ProductionTrace");
const QString SimulatedDeviceRegistry::kDevelopmentKey = QStringLiteral("DevelopmentTrace");
const QString SimulatedDeviceRegistry::kFlagsKey = QStringLiteral("FeatureFlags");

namespace {

// The keys of a service's file that are the machine's, not registry properties.
bool isMachineKey(const QString& key)
{
    // A key listed here is hidden from property() and from the properties traceDevice() gives. A
    // new key meant for the machine alone has to be added, or it shows up as published.
    return key == SimulatedDeviceRegistry::kRegisteredKey || key == SimulatedDeviceRegistry::kBufferSizeKey;
}

// A key without a usable integer counts as 0. A wider number keeps only its low 32 bits:
// 4294967297 reads as 1.
std::uint32_t word(const StateFile::Contents& contents, const QString& key)
{
    return std::uint32_t(contents.integer(key).value_or(0));
}

} // namespace

// Members are set up in the order of their declaration, so m_devicesDir has to be declared before
// the two files whose paths start with it.
SimulatedDeviceRegistry::SimulatedDeviceRegistry(const Machine& machine)
    : m_devicesDir(machine.path(QStringLiteral("devices")))
    , m_credentialManagerFile(m_devicesDir + QLatin1Char('/') + kCredentialManagerClass + QStringLiteral(".plist"))
    , m_traceFile(m_devicesDir + QLatin1Char('/') + kProcessorTraceClass + QStringLiteral(".plist"))
{
}

// Every name but the credential manager's gives the trace file, so the name must already be known
// as one of the two. Names in the handle tables are, since isRegistered() accepted them.
const StateFile& SimulatedDeviceRegistry::fileOf(const QString& className) const
{
    return className == kCredentialManagerClass ? m_credentialManagerFile : m_traceFile;
}

bool SimulatedDeviceRegistry::isRegistered(const QString& className) const
{
    if (className != kCredentialManagerClass && className != kProcessorTraceClass)
        return false;
    return fileOf(className).read().boolean(kRegisteredKey).value_or(false);
}

// Returns the reason of a failure, none on success. The change runs with m_mutex held, so it must
// not call a method that takes it.
std::optional<QString> SimulatedDeviceRegistry::update(const QString& className,
                                                        const std::function<bool(QVariantMap&)>& change,
                                                        StoreFile::Kinds kinds)
{
    // The store makes the folder when it is missing, once it has checked that it stays inside
    // the machine.
    QMutexLocker lock(&m_mutex);
    return fileOf(className).update(change, kinds);
}

Platform::DeviceRegistry::Service SimulatedDeviceRegistry::firstMatchingService(const QString& className)
{
    if (!isRegistered(className))
        return 0;
    QMutexLocker lock(&m_mutex);
    // Services and connections draw from the same counter, so a service handle passed as a
    // connection is not found in that table.
    const Service service = m_nextHandle++;
    m_services.insert(service, className);
    return service;
}

// Connections opened from the service stay usable, since each keeps the class name and not the
// service handle.
void SimulatedDeviceRegistry::release(Service service)
{
    QMutexLocker lock(&m_mutex);
    m_services.remove(service);
}

Platform::DeviceRegistry::Status SimulatedDeviceRegistry::open(Service service, std::uint32_t type, Connection* connection)
{
    // Checked before the injected failure, so a call with bad arguments does not use it up.
    if (!connection || type != 0)
        return badArgument;
    QMutexLocker lock(&m_mutex);
    const QString className = m_services.value(service);
    if (className.isEmpty())
        return notFound;
    // The flag is cleared as it is read, so one open is refused. This comes before the
    // registration check: a service no longer registered uses it up too.
    if (std::exchange(m_failNextOpen, false))
        return notPermitted;
    lock.unlock();
    // The service may have been unregistered since its handle was given out, so the file is asked
    // again.
    if (!isRegistered(className))
        return notFound;
    lock.relock();
    *connection = m_nextHandle++;
    m_connections.insert(*connection, className);
    return success;
}

// A second close of the same handle gives notFound.
Platform::DeviceRegistry::Status SimulatedDeviceRegistry::close(Connection connection)
{
    QMutexLocker lock(&m_mutex);
    return m_connections.remove(connection) ? success : notFound;
}

Platform::DeviceRegistry::Status SimulatedDeviceRegistry::callStructured(Connection connection, std::uint32_t selector,
                                                                         std::span<const std::byte> input,
                                                                         std::span<std::byte> output,
                                                                         std::size_t* outputSize)
{
    QMutexLocker lock(&m_mutex);
    const QString className = m_connections.value(connection);
    if (className.isEmpty())
        return notFound;
    // Recorded ahead of the checks below, so refused calls on a known connection appear in
    // structuredInputs() too. The bytes are copied because the span is the caller's memory.
    m_structuredInputs.append(QByteArray(reinterpret_cast<const char*>(input.data()), qsizetype(input.size())));
    if (m_structuredInputs.size() > kKeptInputs)
        m_structuredInputs.removeFirst();
    // An injected failure wins over the errors for a wrong class, selector or missing size.
    if (const std::optional<Status> failure = injectedFailure())
        return *failure;
    // The answer may store a profile through update(), which would deadlock if the lock were still
    // held.
    lock.unlock();
    if (className != kCredentialManagerClass)
        return unsupported;
    if (selector != 0 || !outputSize)
        return badArgument;
    return answerCredentialManager(input, output, outputSize);
}

Platform::DeviceRegistry::Status SimulatedDeviceRegistry::answerCredentialManager(std::span<const std::byte> input,
                                                                                  std::span<std::byte> output,
                                                                                  std::size_t* outputSize)
{
    const StateFile::Contents contents = m_credentialManagerFile.read();
    if (contents.error || !contents.boolean(kRegisteredKey).value_or(false))
        return notFound;
    // The version is cut to 8 bits: a stored 258 is answered as 2.
    const KredoFrames::ServiceState state{std::uint8_t(word(contents, kVersionKey)), word(contents, kStatusKey),
                                          word(contents, kProfileKey)};
    const KredoFrames::Answer answer = KredoFrames::answer(input, state);
    if (answer.status != success)
        return answer.status;
    // Checked before the profile is stored, so a reply that does not fit changes nothing in the
    // file and leaves the output untouched.
    if (std::size_t(answer.reply.size()) > output.size())
        return noSpace;
    // Stored before the reply is copied, so the caller never gets a successful reply for a profile
    // that was not written.
    if (answer.storedProfile) {
        const std::optional<QString> failure = update(kCredentialManagerClass, [&](QVariantMap& values) {
            values.insert(kProfileKey, qint64(*answer.storedProfile));
            return true;
        });
        if (failure) {
            qCWarning(lcMachineState).noquote() << *failure;
            return failed;
        }
    }
    // An empty output span may have a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!answer.reply.isEmpty())
        std::memcpy(output.data(), answer.reply.constData(), std::size_t(answer.reply.size()));
    // The misreport changes only the length told, not the bytes copied: a reply of 12 with a
    // misreport of 4 is told as 16. It is used once, and earlier refusals leave it pending.
    QMutexLocker lock(&m_mutex);
    *outputSize = std::size_t(qint64(answer.reply.size()) + std::exchange(m_misreportBy, 0));
    return success;
}

// A non-zero input asks for the configured buffer, zero asks for none. With a BufferSize of 4096,
// an input of 1 sets the requested size to 4096, while the allocated size stays as it is until
// restart().
Platform::DeviceRegistry::Status SimulatedDeviceRegistry::callScalar(Connection connection, std::uint32_t selector,
                                                                     std::span<const std::uint64_t> inputs)
{
    QMutexLocker lock(&m_mutex);
    const QString className = m_connections.value(connection);
    if (className.isEmpty())
        return notFound;
    if (const std::optional<Status> failure = injectedFailure())
        return *failure;
    lock.unlock();
    if (className != kProcessorTraceClass)
        return unsupported;
    if (selector != kBufferSelector || inputs.size() != 1)
        return badArgument;
    const bool reserve = inputs.front() != 0;
    const std::optional<QString> failure = update(kProcessorTraceClass, [&](QVariantMap& values) {
        // Registration is checked inside the change, so it is judged on the same contents that
        // would be written.
        if (!StoredValue::boolean(values.value(kRegisteredKey), false, fileOf(kProcessorTraceClass).path(), kRegisteredKey))
            return false;
        // A missing size is read as 0, so a reservation without a configured size requests 0.
        const std::optional<qint64> size =
            StoredValue::integer(values.value(kBufferSizeKey, qint64(0)), fileOf(kProcessorTraceClass).path(), kBufferSizeKey);
        if (!size)
            return false;  // a size of another kind is not taken for none
        values.insert(kRequestedKey, reserve ? *size : qint64(0));
        return true;
    });
    if (failure) {
        qCWarning(lcMachineState).noquote() << *failure;
        return failed;
    }
    // Asked again after the change, so that an unregistered service is answered notFound and not
    // success.
    return isRegistered(kProcessorTraceClass) ? success : notFound;
}

// An unknown handle, a key of the machine's own, an unregistered service and a missing property
// all give an invalid value, with nothing to tell them apart.
QVariant SimulatedDeviceRegistry::property(Service service, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    const QString className = m_services.value(service);
    lock.unlock();
    if (className.isEmpty() || isMachineKey(name))
        return {};
    const StateFile::Contents contents = fileOf(className).read();
    if (contents.error || !contents.boolean(kRegisteredKey).value_or(false))
        return {};
    return contents.values.value(name);
}

// None means the file could not be read; a service that is not registered still gives its state,
// with registered false.
std::optional<SimulatedDeviceRegistry::CredentialManager> SimulatedDeviceRegistry::credentialManager(QString* error) const
{
    const StateFile::Contents contents = m_credentialManagerFile.read();
    if (contents.error) {
        if (error)
            *error = *contents.error;
        return std::nullopt;
    }
    return CredentialManager{contents.boolean(kRegisteredKey).value_or(false), word(contents, kVersionKey),
                             word(contents, kStatusKey), word(contents, kProfileKey)};
}

bool SimulatedDeviceRegistry::setCredentialManager(const CredentialManager& state, QString* error)
{
    return succeeded(update(kCredentialManagerClass, [&](QVariantMap& values) {
        values.insert(kRegisteredKey, state.registered);
        // Stored as a signed 64-bit number so that a word above 2147483647 stays positive; word()
        // narrows it back to the same value.
        values.insert(kVersionKey, qint64(state.version));
        values.insert(kStatusKey, qint64(state.status));
        values.insert(kProfileKey, qint64(state.profile));
        return true;
    }), error);
}

// Unlike property(), this gives the properties of an unregistered device too.
std::optional<SimulatedDeviceRegistry::TraceDevice> SimulatedDeviceRegistry::traceDevice(QString* error) const
{
    const StateFile::Contents contents = m_traceFile.read();
    if (contents.error) {
        if (error)
            *error = *contents.error;
        return std::nullopt;
    }
    TraceDevice device{contents.boolean(kRegisteredKey).value_or(false), {}, contents.integer(kBufferSizeKey).value_or(0)};
    for (auto it = contents.values.cbegin(); it != contents.values.cend(); ++it) {
        if (!isMachineKey(it.key()))
            device.properties.insert(it.key(), it.value());
    }
    return device;
}

// Only the flag changes, so buffer sizes and capabilities outlast a period without registration.
bool SimulatedDeviceRegistry::setTraceRegistered(bool registered, QString* error)
{
    return succeeded(update(kProcessorTraceClass, [&](QVariantMap& values) {
        values.insert(kRegisteredKey, registered);
        return true;
    }), error);
}

bool SimulatedDeviceRegistry::setTraceCapabilities(qint64 productionTrace, qint64 developmentTrace, qint64 featureFlags,
                                                   QString* error)
{
    return succeeded(update(kProcessorTraceClass, [&](QVariantMap& values) {
        // The whole nested map is replaced, so any other entry in it is dropped.
        values.insert(kCapabilitiesKey, QVariantMap{{kProductionKey, productionTrace},
                                                    {kDevelopmentKey, developmentTrace},
                                                    {kFlagsKey, featureFlags}});
        return true;
    }), error);
}

bool SimulatedDeviceRegistry::setTraceBuffer(qint64 allocated, qint64 requested, std::optional<qint64> bufferSize,
                                             QString* error)
{
    return succeeded(update(kProcessorTraceClass, [&](QVariantMap& values) {
        values.insert(kAllocatedKey, allocated);
        values.insert(kRequestedKey, requested);
        // Without a size the configured one stays in the file.
        if (bufferSize)
            values.insert(kBufferSizeKey, *bufferSize);
        return true;
    }), error);
}

bool SimulatedDeviceRegistry::setTraceProperty(const QString& name, const QVariant& value, QString* error)
{
    // Stored as given, of whatever kind: the property as a driver may publish it.
    return succeeded(update(
                         kProcessorTraceClass,
                         [&](QVariantMap& values) {
                             // An invalid value withdraws the property.
                             if (value.isValid())
                                 values.insert(name, value);
                             else
                                 values.remove(name);
                             return true;
                         },
                         StoreFile::Kinds::Free),
                     error);
}

bool SimulatedDeviceRegistry::restart(QString* error)
{
    return succeeded(update(kProcessorTraceClass, [](QVariantMap& values) {
        // Without a request there is nothing to apply, and the allocated size keeps its value. The
        // request itself stays in the file, so a second restart gives the same size.
        if (!values.contains(kRequestedKey))
            return false;
        values.insert(kAllocatedKey, values.value(kRequestedKey));
        return true;
    }), error);
}

void SimulatedDeviceRegistry::failNextOpen()
{
    QMutexLocker lock(&m_mutex);
    m_failNextOpen = true;
}

// Structured and scalar calls are counted together. With skipping 2, two calls pass, the third
// gets the status and the fourth passes again. A new setting replaces one still pending.
void SimulatedDeviceRegistry::failNextCall(Status status, int skipping)
{
    QMutexLocker lock(&m_mutex);
    m_failNextCall = status;
    m_callsBeforeFailure = skipping;
}

// To be called with m_mutex held. Calls on an unknown connection return before they get here and
// are not counted.
std::optional<Platform::DeviceRegistry::Status> SimulatedDeviceRegistry::injectedFailure()
{
    if (!m_failNextCall)
        return std::nullopt;
    if (m_callsBeforeFailure > 0) {
        --m_callsBeforeFailure;
        return std::nullopt;
    }
    return std::exchange(m_failNextCall, std::nullopt);
}

void SimulatedDeviceRegistry::misreportNextReplyLength(qint64 by)
{
    QMutexLocker lock(&m_mutex);
    m_misreportBy = by;
}

// The copy is in the order of the calls, oldest first, and holds at most the last kKeptInputs.
QList<QByteArray> SimulatedDeviceRegistry::structuredInputs() const
{
    QMutexLocker lock(&m_mutex);
    return m_structuredInputs;
}

// Counts the connections not yet closed, even when their service has been released or
// unregistered.
int SimulatedDeviceRegistry::openConnections(const QString& className) const
{
    QMutexLocker lock(&m_mutex);
    return int(std::count(m_connections.cbegin(), m_connections.cend(), className));
}

} // namespace Simulated
