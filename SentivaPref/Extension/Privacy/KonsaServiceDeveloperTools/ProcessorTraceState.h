#pragma once

#include "Platform/DeviceRegistry.h"
#include "Support/SerialQueue.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

// Why there is no processor-trace state.
enum class ProcessorTraceStateError {
    failedToRetrieveService,
    failedToEstablishServiceConnection,
    failedToRetrieveServiceProperties,
};

// Bits of the trace service's "FeatureFlags".
inline constexpr std::uint64_t KPTStreamingSupportedFeatureFlag = 8;
inline constexpr std::uint64_t KPTVirtualTraceBufferSupportedFeatureFlag = 4;

// The processor-trace switch's model: the platform's trace service, its buffer in effect since
// the last start, the buffer requested for the next one, and what the hardware supports. A
// change of the buffer takes effect only when the computer starts again.
class ProcessorTraceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the developer-tools service")
    Q_PROPERTY(bool supportsVirtualBuffer READ supportsVirtualBuffer CONSTANT)
    Q_PROPERTY(bool supportsStreaming READ supportsStreaming CONSTANT)
    Q_PROPERTY(bool hardwareSupported READ hardwareSupported CONSTANT)
    Q_PROPERTY(qint64 allocatedBufferSize READ allocatedBufferSize CONSTANT)
    Q_PROPERTY(qint64 requestedBufferSize READ requestedBufferSize WRITE setRequestedBufferSize NOTIFY requestedBufferSizeChanged)
    Q_PROPERTY(bool isBufferStateApplied READ isBufferStateApplied NOTIFY requestedBufferSizeChanged)

public:
    static const QString kServiceClass;
    static const QString kAllocatedBufferSizeKey, kRequestedBufferSizeKey, kDeviceCapabilitiesKey;
    static const QString kProductionTraceKey, kDevelopmentTraceKey, kFeatureFlagsKey;

    // What creation finds: the service and the connection to it, and the properties read.
    struct Connection {
        Platform::DeviceRegistry::Service service = 0;
        Platform::DeviceRegistry::Connection connectHandle = 0;
        qint64 allocatedBufferSize = 0;
        qint64 requestedBufferSize = 0;
        bool supportsStreaming = false;
        bool supportsVirtualBuffer = false;
        bool hardwareSupported = false;
    };
    // Finds the trace service, connects to it and reads its properties; on a failure whatever was
    // opened is released and closed again. Blocking: call it off the GUI thread.
    static std::variant<Connection, ProcessorTraceStateError> openService(Platform::DeviceRegistry& registry);

    struct Created {
        std::unique_ptr<ProcessorTraceState> state;
        std::optional<ProcessorTraceStateError> error;
    };
    // Connects off the GUI thread and makes the state on it.
    static QCoro::Task<Created> create();

    ProcessorTraceState(std::shared_ptr<Platform::DeviceRegistry> registry, const Connection& connection,
                        QObject* parent = nullptr);
    // Releases the service and closes the connection.
    ~ProcessorTraceState() override;

    bool supportsVirtualBuffer() const { return m_connection.supportsVirtualBuffer; }
    bool supportsStreaming() const { return m_connection.supportsStreaming; }
    bool hardwareSupported() const { return m_connection.hardwareSupported; }
    qint64 allocatedBufferSize() const { return m_connection.allocatedBufferSize; }
    qint64 requestedBufferSize() const { return m_requestedBufferSize; }
    void setRequestedBufferSize(qint64 size);
    Platform::DeviceRegistry::Connection connectHandle() const { return m_connection.connectHandle; }
    Platform::DeviceRegistry::Service service() const { return m_connection.service; }

    // Whether the buffer in effect is the buffer requested (in kind: some or none).
    bool isBufferStateApplied() const;

    // Asks the service to reserve (or to stop reserving) the buffer from the next start, then
    // reads the requested size again. A failure shows only in that size.
    Q_INVOKABLE void setBufferEnabled(bool enabled);
    // Asks the computer to restart, after any buffer switch asked before. A failure is logged.
    Q_INVOKABLE void restart();

signals:
    void requestedBufferSizeChanged();

private:
    QCoro::Task<> switchBuffer(bool enabled);

    std::shared_ptr<Platform::DeviceRegistry> m_registry;
    Connection m_connection;
    qint64 m_requestedBufferSize = 0;
    SerialQueue m_requests;  // one at a time, in order; the connection is closed after the last
};
