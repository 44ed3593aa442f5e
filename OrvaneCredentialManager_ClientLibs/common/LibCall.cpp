/*
 * Turns a kernel-control code and its data into a request, and leaves the sending to a transport
 * function supplied by the caller. Framing has two layers: LibCall_KredoKernelControl puts the
 * code before the data, and LibCall_BuildCommand, which a transport can call, puts the header
 * before that payload. The block variant adds a reply buffer of its own around the first layer.
 * Buffers that held request or reply bytes are wiped before they are given up. The memory
 * functions share process-wide atomic counters, and log lines pass through kredo_log, which
 * filters them by sink and level.
 */
#include "LibCall.h"

#include <QLoggingCategory>

#include <sodium.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// The default system log, where the library's own lines go.
Q_LOGGING_CATEGORY(lcKredoSystemLog, "default")
// The trace of the LibCall and memory functions. It goes to the log, never to standard output:
// the host's standard output carries its switch requests and recorded actions alone.
Q_LOGGING_CATEGORY(lcKredoTrace, "com.orvane.credentialmanager.trace")

uint8_t gKredoLoggingLevel[2] = {40, 40};

namespace {

constexpr const char* kPrefix = "Kredo";
constexpr const char* kDataType = "<data>";

// gTotal moves with the _info calls and gData with the _data calls, so an allocation has to make
// both calls, and its release both again, for the two to agree.
std::atomic<uint64_t> gTotal{0};
std::atomic<uint64_t> gData{0};
std::atomic<uint64_t> gTypes{0};

// Stops at 0 instead of wrapping: taking 8 from 5 gives 0, not a number near 2^64. When another
// thread changes the counter first, the failed exchange reloads `current` and the result is worked
// out again.
void subtractClamped(std::atomic<uint64_t>& counter, uint64_t amount)
{
    uint64_t current = counter.load();
    while (!counter.compare_exchange_weak(current, current > amount ? current - amount : 0)) {
    }
}

// The payload of a kernel-control request: the code, then the data.
constexpr size_t kCodeSize = sizeof(uint32_t);

} // namespace

void kredo_log(int sink, int level, const char* format, ...)
{
    // The sink is checked first because it indexes the two thresholds. At the default of 40, entry
    // lines (10) and memory traces (30) are dropped, while command results (40) and failures (70)
    // pass.
    if (sink < kKredoTraceLog || sink > kKredoSystemLog || level < gKredoLoggingLevel[sink])
        return;
    const QLoggingCategory& category = sink == kKredoTraceLog ? lcKredoTrace() : lcKredoSystemLog();
    if (!category.isInfoEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 511 characters and the terminator.
    std::array<char, 512> line{};
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    size_t length = std::strlen(line.data());
    // The log ends each message itself, so the format's own newline would leave a blank line.
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
    qCInfo(category).noquote() << QString::fromUtf8(line.data(), qsizetype(length));
}

void* kredo_mem_alloc_data(size_t size)
{
    // A request for 0 bytes still gets one byte, because calloc may answer 0 with null, which
    // callers take for a failure. The counter grows by the requested 0.
    void* pointer = std::calloc(1, size == 0 ? 1 : size);
    if (pointer)
        gData += size;
    return pointer;
}

// The size must be the one given at allocation: a larger one would wipe past the block, a smaller
// one would leave bytes unwiped and counted.
void kredo_mem_free_data(void* pointer, size_t size)
{
    if (!pointer)
        return;
    // An ordinary memset just before free may be optimized away; sodium_memzero is not.
    sodium_memzero(pointer, size);
    std::free(pointer);
    subtractClamped(gData, size);
}

// Names and types may be null and are replaced, since printing a null string with %s is undefined.
static void memoryTrace(const char* function, const char* type, const void* pointer, size_t size, const char* file,
                        int line, const char* caller)
{
    kredo_log(kKredoTraceLog, 30,
              "%s: %s: mem: type=%s ptr=%p size=%u (total=%u raw=%u data=%u types=%u) %s:%d (%s).\n", kPrefix, function,
              type ? type : "NULL", pointer, unsigned(size), unsigned(gTotal.load()), 0u, unsigned(gData.load()),
              unsigned(gTypes.load()), file ? file : "NULL", line, caller ? caller : "NULL");
}

void kredo_mem_alloc_info(const char* type, const void* pointer, size_t size, const char* file, int line,
                          const char* function)
{
    // A failed allocation is traced but not counted.
    if (pointer)
        gTotal += size;
    memoryTrace(__func__, type, pointer, size, file, line, function);
}

void kredo_mem_free_info(const char* type, const void* pointer, size_t size, const char* file, int line,
                         const char* function)
{
    if (pointer)
        subtractClamped(gTotal, size);
    memoryTrace(__func__, type, pointer, size, file, line, function);
}

// A null pointer skips its counter. Each is loaded separately, so the values are no common
// snapshot while other threads allocate.
void kredo_mem_counters(uint64_t* total, uint64_t* data, uint64_t* types)
{
    if (total)
        *total = gTotal.load();
    if (data)
        *data = gData.load();
    if (types)
        *types = gTypes.load();
}

// The caller owns the returned buffer. On failure *size is left untouched.
uint8_t* LibCall_BuildCommand(uint8_t command, uint8_t byte5, uint8_t byte6, const uint8_t* payload, size_t length,
                              size_t* size)
{
    kredo_log(kKredoTraceLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    // The last test keeps length + 8 from wrapping round to a small allocation that the payload
    // would overrun.
    if ((!payload && length != 0) || !size || length > std::numeric_limits<size_t>::max() - kKredoHeaderSize)
        return nullptr;
    const size_t commandSize = length + kKredoHeaderSize;
    auto* buffer = static_cast<uint8_t*>(kredo_mem_alloc_data(commandSize));
    kredo_mem_alloc_info(kDataType, buffer, commandSize, "LibCall", 22, __func__);
    if (!buffer)
        return nullptr;
    *size = commandSize;
    // Bytes 0 to 3 hold the magic in the machine's byte order (44 52 43 53 on a little-endian
    // one), 4 to 7 the single-byte fields, and the payload starts at 8.
    const uint32_t magic = kKredoMagic;
    std::memcpy(buffer, &magic, sizeof magic);
    buffer[4] = command;
    buffer[5] = byte5;
    buffer[6] = byte6;
    buffer[7] = kKredoFormatVersion;
    if (length != 0)
        std::memcpy(buffer + kKredoHeaderSize, payload, length);
    kredo_log(kKredoTraceLog, 10, "%s: %s: returning.\n", kPrefix, __func__);
    return buffer;
}

KredoStatus LibCall_KredoKernelControl(KredoTransport transport, void** context, uint32_t code, const void* data,
                                       size_t length, uint8_t* reply, size_t* replyLength)
{
    kredo_log(kKredoTraceLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    // Data and length must agree both ways: a pointer with length 0 is refused just like a length
    // without data. All this is settled before the transport runs, so a refused request opens no
    // connection.
    if (!transport || !context || (data && length == 0) || (!data && length != 0) || length > kKredoMaxDataLength
        || (replyLength && !reply)) {
        kredo_log(kKredoTraceLog, 70, "%s: %s: returning, err = %ld.\n", kPrefix, __func__, long(kKredoInvalidArgument));
        return kKredoInvalidArgument;
    }
    // Sized for the largest request, 4 + 4096 = 4100 bytes; just the first commandSize bytes are
    // sent. With 10 bytes of data that is 14, and the cursor ends at offset 14.
    std::array<uint8_t, kCodeSize + kKredoMaxDataLength> commandBuffer{};
    const size_t commandSize = kCodeSize + length;
    uint8_t* commandCursor = commandBuffer.data();
    std::memcpy(commandCursor, &code, kCodeSize);
    commandCursor += kCodeSize;
    if (length != 0)
        std::memcpy(commandCursor, data, length);
    commandCursor += length;
    KredoStatus status = kKredoUnavailable;
    // The payload fills exactly the part of the buffer it was sized for.
    if (commandCursor != commandBuffer.data() + commandSize) {
        kredo_log(kKredoTraceLog, 70, "%s: %s: %s (%s:%d).\n", kPrefix, __func__,
                  "commandCursor == commandBuffer + sizeof(commandBuffer)", "LibCall", 430);
    } else {
        status = transport(context, kKredoKernelControlCommand, 0, commandBuffer.data(), commandSize, reply, replyLength);
    }
    // Bytes past commandSize were never written, so this covers the code and all the data.
    sodium_memzero(commandBuffer.data(), commandSize);
    kredo_log(kKredoTraceLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld.\n", kPrefix,
              __func__, long(status));
    return status;
}

// The block gets no status; the caller learns it from the return value, after the block has run.
KredoStatus LibCall_KredoKernelControl_Block(KredoTransport transport, void** context, uint32_t code, const void* data,
                                             size_t length, KredoReplyBlock block, void* blockContext)
{
    kredo_log(kKredoTraceLog, 10, "%s: %s: called.\n", kPrefix, __func__);
    std::array<uint8_t, kKredoReplyCapacity> reply{};
    // Goes in as the capacity, 8192, and comes back as the reply's length if the transport sets
    // it.
    size_t replyLength = reply.size();
    const KredoStatus status = LibCall_KredoKernelControl(transport, context, code, data, length, reply.data(), &replyLength);
    // The bytes are valid only during the call: the buffer is local and wiped right after, so a
    // block that needs them later must copy them.
    if (block)
        block(replyLength == 0 ? nullptr : reply.data(), replyLength, blockContext);
    sodium_memzero(reply.data(), reply.size());
    kredo_log(kKredoTraceLog, status == kKredoSuccess ? 10 : 70, "%s: %s: returning, err = %ld.\n", kPrefix,
              __func__, long(status));
    return status;
}
