/*
 * Sends framed commands to a service of the device registry over one connection that the whole
 * process shares. A kernel-control request goes from KredoKernelControl into the shared LibCall
 * code, which calls back into deviceTransport. There the lock is taken, init sees to it that a
 * connection is open, and performCommand frames and sends the bytes. Opening a connection also
 * asks for the server version through performCommand, so that function runs only with the lock
 * held. The caller's block receives the reply after the lock has been released.
 */
#include "KredoLib.h"

#include "Platform/DeviceRegistry.h"
#include "Platform/Platform.h"

#include <sodium.h>

#include <mutex>

namespace {

constexpr const char* kPrefix = "KredoLib";
constexpr const char* kServiceClass = "OrvaneCredentialManager";
constexpr const char* kDataType = "<data>";
constexpr uint8_t kServerVersionQuery = 0x02;

// The library's process-wide state: the connection, opened once, and the lock that keeps
// requests from interleaving.
struct Library {
    std::mutex mutex;
    bool open = false;
    Platform::DeviceRegistry::Connection connection = 0;
    // The registry the connection belongs to: a process that installs another platform (the
    // tests do) opens a connection to that one.
    std::weak_ptr<Platform::DeviceRegistry> openedOn;
};

// Built on first use; the language guarantees a single construction even when several threads
// arrive together.
Library& library()
{
    static Library instance;
    return instance;
}

// Asked afresh at each use, since the installed platform can change between requests. Null when it
// has no registry, which the callers turn into kKredoUnavailable.
Platform::DeviceRegistry* registry()
{
    return Platform::services().deviceRegistry.get();
}

// The slot number ends up in log lines alone: the command goes over library().connection whatever
// it is. Without a record, as in requests from KredoKernelControl, it is 0.
uint32_t slotOf(const void* context)
{
    return context ? static_cast<const KredoConnectionSlot*>(context)->slot : 0;
}

// Expects the lock to be held and the connection to be open. *replyLength is written on success
// alone, so after a failure it still holds the caller's capacity.
KredoStatus performCommand(void* context, uint8_t command, uint8_t perRequest, const uint8_t* payload, size_t length,
                           uint8_t* reply, size_t* replyLength)
{
    kredo_log(kKredoSystemLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    size_t commandSize = 0;
    uint8_t* commandBytes = LibCall_BuildCommand(command, 0, perRequest, payload, length, &commandSize);
    if (!commandBytes) {
        kredo_log(kKredoSystemLog, 70, "%s: %s: returning, err = %ld.\n", kPrefix, __func__, long(kKredoUnavailable));
        return kKredoUnavailable;
    }
    KredoStatus status = kKredoInvalidArgument;
    const uint32_t slot = slotOf(context);
    // A length without a buffer keeps the kKredoInvalidArgument set above and sends nothing. With
    // neither given the capacity is 0, so just an empty reply is accepted.
    if (!replyLength || reply) {
        const size_t capacity = replyLength ? *replyLength : 0;
        size_t replied = 0;
        Platform::DeviceRegistry* devices = registry();
        status = devices ? devices->callStructured(library().connection, 0,
                                                   std::as_bytes(std::span(commandBytes, commandSize)),
                                                   std::as_writable_bytes(std::span(reply, capacity)), &replied)
                         : kKredoUnavailable;
        // The version query has a capacity of 1, so a reported length of 2 ends here. Passed on
        // through *replyLength, it would make the caller read past its buffer.
        if (status == Platform::DeviceRegistry::success && replied > capacity) {
            // The registry says it wrote more than it was given room for: nothing of it is taken.
            kredo_log(kKredoSystemLog, 70, "%s: %s: cmd(%u) on CS[%u] -> reply of %zu bytes over its capacity of %zu.\n",
                      kPrefix, __func__, unsigned(command), unsigned(slot), replied, capacity);
            sodium_memzero(reply, capacity);
            status = kKredoUnavailable;
        } else if (status == Platform::DeviceRegistry::success) {
            kredo_log(kKredoSystemLog, 40, "%s: %s: cmd(%u) on CS[%u] -> ok.\n", kPrefix, __func__, unsigned(command),
                      unsigned(slot));
            if (replyLength)
                *replyLength = replied;
        } else {
            kredo_log(kKredoSystemLog, 70, "%s: %s: cmd(%u) on CS[%u] -> err 0x%x (%d).\n", kPrefix, __func__,
                      unsigned(command), unsigned(slot), unsigned(status), int(status));
        }
    }
    // Both calls need the size that LibCall_BuildCommand returned: the counters fall by it and
    // that many bytes are wiped. A request without data makes 8 + 4 = 12 bytes.
    kredo_mem_free_info(kDataType, commandBytes, commandSize, "KredoLib", 134, __func__);
    kredo_mem_free_data(commandBytes, commandSize);
    kredo_log(kKredoSystemLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld.\n", kPrefix, __func__,
              long(status));
    return status;
}

// Calls performCommand directly, because deviceTransport would lock a mutex this thread already
// holds. An empty reply leaves the version at 0 and still counts as success.
KredoStatus getServerVersion()
{
    const uint8_t query = kServerVersionQuery;
    uint8_t version = 0;
    size_t versionLength = sizeof version;
    const KredoStatus status =
        performCommand(nullptr, kKredoServerVersionCommand, 0, &query, sizeof query, &version, &versionLength);
    if (status == kKredoSuccess)
        kredo_log(kKredoSystemLog, 20, "%s: %s: Server version is %d.\n", kPrefix, __func__, int(version));
    return status;
}

// Returns success at once while the connection belongs to the current registry. A failed search or
// open leaves `open` false, so the next request tries again. A failed version query is returned
// once and its request is not sent; later requests skip the query.
KredoStatus init()
{
    kredo_log(kKredoSystemLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    Library& state = library();
    KredoStatus status = kKredoSuccess;
    // A destroyed registry locks to null, so a new one that happens to reuse its address is not
    // mistaken for it.
    if (state.open && state.openedOn.lock() != Platform::services().deviceRegistry)
        state.open = false;
    if (!state.open) {
        Platform::DeviceRegistry* devices = registry();
        const Platform::DeviceRegistry::Service service =
            devices ? devices->firstMatchingService(QString::fromLatin1(kServiceClass)) : 0;
        if (service == 0) {
            status = kKredoUnavailable;
        } else {
            Platform::DeviceRegistry::Connection connection = 0;
            status = devices->open(service, 0, &connection);
            // The service is needed just for opening, so it is released whether or not that
            // succeeded.
            devices->release(service);
            if (status == Platform::DeviceRegistry::success) {
                // Stored before the version query, because performCommand reads the connection
                // from here.
                state.connection = connection;
                state.openedOn = Platform::services().deviceRegistry;
                // Open from here on, even when the version query fails.
                state.open = true;
                status = getServerVersion();
            }
        }
    }
    kredo_log(kKredoSystemLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld.\n", kPrefix, __func__,
              long(status));
    return status;
}

} // namespace

KredoStatus deviceTransport(void** context, uint8_t command, uint8_t perRequest, const uint8_t* payload, size_t length,
                            uint8_t* reply, size_t* replyLength)
{
    kredo_log(kKredoSystemLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    KredoStatus status = kKredoInvalidArgument;
    if (context) {
        // Held across both steps, so that KredoLib_Reset cannot drop the connection between
        // opening and sending.
        const std::lock_guard lock(library().mutex);
        status = init();
        if (status == kKredoSuccess)
            status = performCommand(*context, command, perRequest, payload, length, reply, replyLength);
    }
    kredo_log(kKredoSystemLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld.\n", kPrefix, __func__,
              long(status));
    return status;
}

KredoStatus KredoKernelControl(uint32_t code, const void* data, size_t length, KredoReplyBlock block, void* blockContext)
{
    kredo_log(kKredoSystemLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    // No slot record, but its address must still be passed: a null `void**` is refused as an
    // invalid argument.
    void* context = nullptr;
    const KredoStatus status =
        LibCall_KredoKernelControl_Block(deviceTransport, &context, code, data, length, block, blockContext);
    kredo_log(kKredoSystemLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld, code=%u.\n", kPrefix,
              __func__, long(status), unsigned(code));
    return status;
}

// Waits for a request in progress to finish. openedOn can keep its old value, since init reads it
// only while `open` is true and sets it at the next opening.
void KredoLib_Reset(void)
{
    const std::lock_guard lock(library().mutex);
    library().open = false;
    library().connection = 0;
}
