/*
 * Reads the trace service's properties off the GUI thread and keeps them as a snapshot, in which
 * only the requested buffer size changes later. Creation opens the service, checks its properties
 * and hands the open connection to the new object. Later work on the service, meaning buffer
 * switches, the restart and the final closing, goes through one serial queue, so each request sees
 * the effects of those before it. The queued closures hold copies of what they use, and results
 * come back to the object through a guarded pointer.
 */
#include "ProcessorTraceState.h"

#include "KPTBufferConfigurator.h"
#include "Platform/Platform.h"
#include "Platform/RestartService.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>

const QString ProcessorTraceState::kServiceClass = QStringLiteral("OrvaneProcessorTraceDevice");
const QString ProcessorTraceState::kAllocatedBufferSizeKey = QStringLiteral("AllocatedBufferSize");
const QString ProcessorTraceState::kRequestedBufferSizeKey = QStringLiteral("RequestedBufferSize");
const QString ProcessorTraceState::kDeviceCapabilitiesKey = QStringLiteral("DeviceCapabilities");
// openService looks up this key and the next two inside the capabilities map, not on the service
// itself.
const QString ProcessorTraceState::kProductionTraceKey = QStringLiteral("ProductionTrace");
const QString ProcessorTraceState::kDevelopmentTraceKey = QStringLiteral("DevelopmentTrace");
const QString ProcessorTraceState::kFeatureFlagsKey = QStringLiteral("FeatureFlags");

namespace {

// A registry number as a signed integer; none when it is no number or not exactly one.
std::optional<qint64> signedInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // The largest value that fits is 2^63 - 1; from 2^63 on, the cast below would turn the
        // number negative.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double: {
        // Only whole numbers pass: 4096.0 gives 4096, while 0.5, NaN and the infinities give none.
        // The range is tested before the cast because converting a double that does not fit is
        // undefined behaviour.
        const double number = value.toDouble();
        // 2^63 itself is out of range; every double below it that is whole fits.
        if (!std::isfinite(number) || number != std::trunc(number) || number < -9223372036854775808.0
            || number >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

// A registry number as a Boolean (any number other than 0), or a Boolean.
std::optional<bool> boolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Tested before signedInteger, which refuses fractions: 0.5 is true here rather than none.
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0;
    if (const std::optional<qint64> number = signedInteger(value))
        return *number != 0;
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt)
        return true;  // a number above the signed range is not 0
    return std::nullopt;
}

// A registry number as an unsigned integer.
std::optional<std::uint64_t> unsignedInteger(const QVariant& value)
{
    // Unsigned values are taken directly, since signedInteger would refuse those above the signed
    // range. The other types go through it, and negative numbers give none.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt)
        return value.toULongLong();
    const std::optional<qint64> number = signedInteger(value);
    if (!number || *number < 0)
        return std::nullopt;
    return std::uint64_t(*number);
}

} // namespace

std::variant<ProcessorTraceState::Connection, ProcessorTraceStateError> ProcessorTraceState::openService(
    Platform::DeviceRegistry& registry)
{
    // From a successful open onwards, both the service and the connection are owned here, and each
    // failure path has to give back exactly what was obtained so far. On success the ownership
    // passes to the caller with the returned value.
    Connection connection;
    connection.service = registry.firstMatchingService(kServiceClass);
    if (connection.service == 0) {
        qCCritical(lcProcessorTrace).noquote() << "Failed to retrieve Processor Trace service";
        return ProcessorTraceStateError::failedToRetrieveService;
    }
    if (registry.open(connection.service, 0, &connection.connectHandle) != Platform::DeviceRegistry::success) {
        qCCritical(lcProcessorTrace).noquote() << "Failed to connect to the Processor Trace service";
        registry.release(connection.service);
        return ProcessorTraceStateError::failedToEstablishServiceConnection;
    }
    const std::optional<qint64> allocated = signedInteger(registry.property(connection.service, kAllocatedBufferSizeKey));
    const std::optional<qint64> requested = signedInteger(registry.property(connection.service, kRequestedBufferSizeKey));
    const QVariant capabilities = registry.property(connection.service, kDeviceCapabilitiesKey);
    const QVariantMap entries = capabilities.toMap();
    const std::optional<bool> production = boolean(entries.value(kProductionTraceKey));
    const std::optional<bool> development = boolean(entries.value(kDevelopmentTraceKey));
    const std::optional<std::uint64_t> flags = unsignedInteger(entries.value(kFeatureFlagsKey));
    // One absent or mistyped property fails the whole opening, so a Connection never carries a
    // default in place of a reading. The type of the capabilities is tested on its own because
    // toMap() turns any unsuitable value into an empty map.
    if (!allocated || !requested || capabilities.typeId() != QMetaType::QVariantMap || !production || !development || !flags) {
        registry.close(connection.connectHandle);
        registry.release(connection.service);
        return ProcessorTraceStateError::failedToRetrieveServiceProperties;
    }
    connection.allocatedBufferSize = *allocated;
    connection.requestedBufferSize = *requested;
    // Each feature is one bit: flags of 12 (8 + 4) report both streaming and the virtual buffer,
    // flags of 4 only the virtual buffer.
    connection.supportsStreaming = (*flags & KPTStreamingSupportedFeatureFlag) != 0;
    connection.supportsVirtualBuffer = (*flags & KPTVirtualTraceBufferSupportedFeatureFlag) != 0;
    // Either kind of trace is enough for the hardware to count as supported.
    connection.hardwareSupported = *production || *development;
    return connection;
}

QCoro::Task<ProcessorTraceState::Created> ProcessorTraceState::create()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("processor trace"));
    std::shared_ptr<Platform::DeviceRegistry> registry = Platform::services().deviceRegistry;
    // The future is made before it is awaited: no temporary lives across the suspension.
    QFuture<std::variant<Connection, ProcessorTraceStateError>> opening =
        QtConcurrent::run([registry] { return openService(*registry); });
    const auto opened = co_await opening;
    if (const auto* error = std::get_if<ProcessorTraceStateError>(&opened))
        co_return Created{nullptr, *error};
    co_return Created{std::make_unique<ProcessorTraceState>(registry, std::get<Connection>(opened)), std::nullopt};
}

// Takes over the open service and connection, which the destructor gives back. The requested size
// is copied to a member of its own because it changes with each switch, while m_connection keeps
// the first reading.
ProcessorTraceState::ProcessorTraceState(std::shared_ptr<Platform::DeviceRegistry> registry,
                                         const Connection& connection, QObject* parent)
    : QObject(parent)
    , m_registry(std::move(registry))
    , m_connection(connection)
    , m_requestedBufferSize(connection.requestedBufferSize)
{
}

ProcessorTraceState::~ProcessorTraceState()
{
    // After the requests still queued, which use it.
    (void)m_requests.run([registry = m_registry, connection = m_connection] {
        registry->release(connection.service);
        registry->close(connection.connectHandle);
    });
}

// Changes only the value shown here and sends nothing to the service; switchBuffer uses it to
// publish what the service reports.
void ProcessorTraceState::setRequestedBufferSize(qint64 size)
{
    if (m_requestedBufferSize == size)
        return;
    m_requestedBufferSize = size;
    emit requestedBufferSizeChanged();
}

// Sizes are not compared, only whether there is a buffer: 4096 allocated with 8192 requested
// counts as applied, 4096 with 0 does not. A negative allocated size never counts as applied.
bool ProcessorTraceState::isBufferStateApplied() const
{
    const qint64 allocated = m_connection.allocatedBufferSize;
    if (allocated == 0)
        return m_requestedBufferSize == 0;
    if (allocated > 0)
        return m_requestedBufferSize > 0;
    return false;
}

// The task is not awaited, so this returns before the service has been asked, and
// requestedBufferSize changes only later.
void ProcessorTraceState::setBufferEnabled(bool enabled)
{
    switchBuffer(enabled);
}

QCoro::Task<> ProcessorTraceState::switchBuffer(bool enabled)
{
    const PendingLoads::Token switching = PendingLoads::shared().begin(QStringLiteral("processor trace buffer"));
    QPointer<ProcessorTraceState> self(this);
    QFuture<std::optional<qint64>> rereading =
        m_requests.run([registry = m_registry, connection = m_connection, enabled] {
            KPTBufferConfigurator::configureBufferWithEnabled(enabled, connection.connectHandle);
            return signedInteger(registry->property(connection.service, kRequestedBufferSizeKey));
        });
    const std::optional<qint64> requested = co_await rereading;
    // The object may have been destroyed during the wait. When the size cannot be read, the
    // previous one stays.
    if (self && requested)
        setRequestedBufferSize(*requested);
}

void ProcessorTraceState::restart()
{
    (void)m_requests.run([restart = Platform::services().restart] {
        if (const std::optional<Platform::Error> error = restart->request(Platform::RestartService::Action::restart))
            qCCritical(lcProcessorTrace).noquote() << QStringLiteral("Restart attempt failed ") + error->description();
    });
}
