#pragma once

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform {

// The device registry: the kernel's services, found by class name, opened as client connections
// and spoken to through numbered calls. Handles are plain numbers; 0 is never a valid one.
// Every call answers a status: 0 for success, else one of the failures below (never 0).
// Thread-safe; calls are quick.
class DeviceRegistry {
public:
    using Status = std::int32_t;
    using Service = std::uint32_t;     // a registry object of a service, 0 for none
    using Connection = std::uint32_t;  // a client connection, 0 for none

    static constexpr Status success = 0;
    // Failures: positive, so that they never meet the negative statuses of the libraries above.
    static constexpr Status notFound = 0x7d01;        // no such service, connection or property
    static constexpr Status notPermitted = 0x7d02;    // the service refused the connection
    static constexpr Status badArgument = 0x7d03;     // a malformed request, an unknown selector
    static constexpr Status unsupported = 0x7d04;     // a request the service does not know
    static constexpr Status noSpace = 0x7d05;         // the reply does not fit the caller's capacity
    static constexpr Status failed = 0x7d06;          // the service could not carry the request out

    virtual ~DeviceRegistry() = default;

    // The first service of that class, retained for the caller (release() it); 0 when none is
    // registered.
    virtual Service firstMatchingService(const QString& className) = 0;
    virtual void release(Service service) = 0;

    // Opens a client connection of that type to the service for this process.
    virtual Status open(Service service, std::uint32_t type, Connection* connection) = 0;
    virtual Status close(Connection connection) = 0;

    // The structured call: sends `input` with the selector; the reply is copied into `output`,
    // never more than its size, and *outputSize is set to the reply's length.
    virtual Status callStructured(Connection connection, std::uint32_t selector, std::span<const std::byte> input,
                                  std::span<std::byte> output, std::size_t* outputSize) = 0;
    // The scalar call: 64-bit inputs, no output.
    virtual Status callScalar(Connection connection, std::uint32_t selector, std::span<const std::uint64_t> inputs) = 0;

    // A property of the service's registry entry: a number (qint64 or double), a Boolean, a
    // dictionary (QVariantMap), or an invalid QVariant when there is none.
    virtual QVariant property(Service service, const QString& name) = 0;
};

} // namespace Platform
