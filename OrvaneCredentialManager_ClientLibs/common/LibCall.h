#pragma once

// Framing of Kredo commands for the credential-manager service, the kernel-control request and
// the library's memory accounting and logging. A plain C interface.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t KredoStatus;

// Statuses of the library; any other is the device registry's own.
static const KredoStatus kKredoSuccess = 0;
static const KredoStatus kKredoInvalidArgument = -3;  // a missing transport or context, data and length that disagree, too much data
static const KredoStatus kKredoUnavailable = -5;      // no service, no memory, a command that cannot be built, a reply past its buffer

static const uint32_t kKredoMagic = 0x53435244u;  // "DRCS"
static const uint8_t kKredoFormatVersion = 2;
static const size_t kKredoHeaderSize = 8;
static const uint8_t kKredoKernelControlCommand = 26;
static const uint8_t kKredoServerVersionCommand = 22;
static const size_t kKredoMaxDataLength = 4096;  // of a kernel-control request's data
static const size_t kKredoReplyCapacity = 8192;  // the reply buffer of a kernel-control request

// Sends one command: `context` is the caller's connection-slot record (or a pointer to none), the
// reply goes to `reply`, whose capacity is *replyLength on the way in and the reply's length on
// the way out.
typedef KredoStatus (*KredoTransport)(void** context, uint8_t command, uint8_t perRequest, const uint8_t* payload,
                                      size_t length, uint8_t* reply, size_t* replyLength);
// Receives a reply: its bytes (null when it is empty) and its length, with the caller's context.
typedef void (*KredoReplyBlock)(const uint8_t* reply, size_t length, void* blockContext);

// A connection-slot record: its slot number is written in the transport's log lines.
typedef struct KredoConnectionSlot {
    uint32_t slot;
} KredoConnectionSlot;

// The logging thresholds: element 0 for the trace on standard output, element 1 for the system
// log. A line of level L is written when L is at least its sink's threshold. Levels: 10 entry and
// successful exit, 20 server version, 30 memory trace, 40 command succeeded, 70 any failure.
extern uint8_t gKredoLoggingLevel[2];

// Runs a kernel-control request with a zero-filled reply buffer of kKredoReplyCapacity bytes and
// hands the reply to `block` (when given) whatever the status: after a failure the block sees
// the zero-filled buffer and the length kKredoReplyCapacity.
KredoStatus LibCall_KredoKernelControl_Block(KredoTransport transport, void** context, uint32_t code, const void* data,
                                             size_t length, KredoReplyBlock block, void* blockContext);
// Checks the arguments, frames the code and the data as a kernel-control payload and sends it
// through the transport.
KredoStatus LibCall_KredoKernelControl(KredoTransport transport, void** context, uint32_t code, const void* data,
                                       size_t length, uint8_t* reply, size_t* replyLength);
// A command of kKredoHeaderSize + length bytes, allocated with kredo_mem_alloc_data (free it with
// kredo_mem_free_data and its size); null when it cannot be built.
uint8_t* LibCall_BuildCommand(uint8_t command, uint8_t byte5, uint8_t byte6, const uint8_t* payload, size_t length,
                              size_t* size);

// Memory accounting. Data allocations are zero-filled and wiped before they are freed.
void* kredo_mem_alloc_data(size_t size);
void kredo_mem_free_data(void* pointer, size_t size);
void kredo_mem_alloc_info(const char* type, const void* pointer, size_t size, const char* file, int line,
                          const char* function);
void kredo_mem_free_info(const char* type, const void* pointer, size_t size, const char* file, int line,
                         const char* function);
// The counters: bytes allocated and not yet freed, data bytes not yet freed, and types (always 0).
void kredo_mem_counters(uint64_t* total, uint64_t* data, uint64_t* types);

// The two sinks of the library's lines, each with its threshold in gKredoLoggingLevel: the trace
// (sink 0, the LibCall and memory functions) and the system log (sink 1). Both are written to the
// log as informational lines, in categories of their own.
enum { kKredoTraceLog = 0, kKredoSystemLog = 1 };
void kredo_log(int sink, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif
