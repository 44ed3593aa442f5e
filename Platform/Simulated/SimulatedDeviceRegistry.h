#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/DeviceRegistry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

#include <optional>

namespace Simulated {

// The device registry's two services, each kept in a property list under devices/:
//
// - "OrvaneCredentialManager" (devices/OrvaneCredentialManager.plist): `Registered`, `Version`
//   (the server version), `Status` (the transport-restriction status word) and `Profile` (the
//   configuration profile). Its structured call, selector 0, takes Kredo frames (KredoFrames.h);
//   a write stores the profile.
// - "OrvaneProcessorTraceDevice" (devices/OrvaneProcessorTraceDevice.plist): `Registered`,
//   `BufferSize` (the trace buffer this machine reserves), and the registry properties
//   `AllocatedBufferSize`, `RequestedBufferSize` and `DeviceCapabilities` (`ProductionTrace`,
//   `DevelopmentTrace`, `FeatureFlags`). Scalar selector 8 with one input requests the buffer
//   (any bits set) or none (0) for the next start.
//
// A service is registered while its file says so; every call reads the file again. Handles live
// in this process only. A file that cannot be read answers as if the service were not registered
// (logged), and is never written over.
class SENTIVA_SIMULATED_EXPORT SimulatedDeviceRegistry final : public Platform::DeviceRegistry {
public:
    static const QString kCredentialManagerClass;
    static const QString kProcessorTraceClass;
    static constexpr std::uint32_t kBufferSelector = 8;
    static constexpr qsizetype kKeptInputs = 64;

    explicit SimulatedDeviceRegistry(const Machine& machine);

    Service firstMatchingService(const QString& className) override;
    void release(Service service) override;
    Status open(Service service, std::uint32_t type, Connection* connection) override;
    Status close(Connection connection) override;
    Status callStructured(Connection connection, std::uint32_t selector, std::span<const std::byte> input,
                          std::span<std::byte> output, std::size_t* outputSize) override;
    Status callScalar(Connection connection, std::uint32_t selector, std::span<const std::uint64_t> inputs) override;
    QVariant property(Service service, const QString& name) override;

    // The machine's side (dovractl, the demo seed, tests). Each returns false with the reason when
    // the file cannot be read or written.
    struct CredentialManager {
        bool registered = false;
        std::uint32_t version = 0;
        std::uint32_t status = 0;
        std::uint32_t profile = 0;
    };
    std::optional<CredentialManager> credentialManager(QString* error) const;
    bool setCredentialManager(const CredentialManager& state, QString* error);

    struct TraceDevice {
        bool registered = false;
        QVariantMap properties;  // AllocatedBufferSize, RequestedBufferSize, DeviceCapabilities, as stored
        qint64 bufferSize = 0;
    };
    std::optional<TraceDevice> traceDevice(QString* error) const;
    bool setTraceRegistered(bool registered, QString* error);
    bool setTraceCapabilities(qint64 productionTrace, qint64 developmentTrace, qint64 featureFlags, QString* error);
    bool setTraceBuffer(qint64 allocated, qint64 requested, std::optional<qint64> bufferSize, QString* error);
    // Stores one registry property as it is given (an invalid value removes it): for tests of
    // what the pane makes of a malformed service.
    bool setTraceProperty(const QString& name, const QVariant& value, QString* error);
    // What the computer's start does: the requested trace buffer becomes the allocated one.
    bool restart(QString* error);

    // Test controls.
    void failNextOpen();                       // the next open is refused (notPermitted)
    // The structured or scalar call after `skipping` others answers `status`.
    void failNextCall(Status status, int skipping = 0);
    void misreportNextReplyLength(qint64 by);  // the next reply's length is said `by` bytes off
    // The inputs of the last structured calls (at most kKeptInputs), in order, and the connections open to a class now.
    QList<QByteArray> structuredInputs() const;
    int openConnections(const QString& className) const;

    static const QString kRegisteredKey, kVersionKey, kStatusKey, kProfileKey, kBufferSizeKey;
    static const QString kAllocatedKey, kRequestedKey, kCapabilitiesKey, kProductionKey, kDevelopmentKey, kFlagsKey;

private:
    const StateFile& fileOf(const QString& className) const;
    bool isRegistered(const QString& className) const;
    std::optional<QString> update(const QString& className, const std::function<bool(QVariantMap&)>& change,
                                  StoreFile::Kinds kinds = StoreFile::Kinds::Kept);
    std::optional<Status> injectedFailure();  // under m_mutex
    Status answerCredentialManager(std::span<const std::byte> input, std::span<std::byte> output,
                                   std::size_t* outputSize);

    QString m_devicesDir;
    StateFile m_credentialManagerFile;
    StateFile m_traceFile;
    mutable QMutex m_mutex;
    QHash<Service, QString> m_services;        // retained objects and their class
    QHash<Connection, QString> m_connections;  // open connections and their class
    std::uint32_t m_nextHandle = 1;
    bool m_failNextOpen = false;
    std::optional<Status> m_failNextCall;
    int m_callsBeforeFailure = 0;
    qint64 m_misreportBy = 0;
    QList<QByteArray> m_structuredInputs;
};

} // namespace Simulated
