#pragma once

// The credential-manager client library: kernel-control requests to the platform's Kredo service
// over one client connection, opened by the first request of the process. Requests are made one
// at a time (the library serializes them); any thread.

#include "common/LibCall.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sends the kernel-control code with its data (null and 0 for none, at most kKredoMaxDataLength
// bytes) and hands the reply to `block` (or none). 0, -3, -5 or the device registry's status.
KredoStatus KredoKernelControl(uint32_t code, const void* data, size_t length, KredoReplyBlock block,
                               void* blockContext);

// The transport of KredoKernelControl: opens the connection once, then sends the command.
KredoStatus deviceTransport(void** context, uint8_t command, uint8_t perRequest, const uint8_t* payload, size_t length,
                            uint8_t* reply, size_t* replyLength);

// Forgets the connection, so that the next request opens one again: for a process that installs
// another platform (the tests).
void KredoLib_Reset(void);

#ifdef __cplusplus
}
#endif
