#include "FreedMemory.h"

#include <QThreadPool>

// The C library's allocator gives pages back on request. A sanitizer brings an allocator of its
// own, under which the C library's would be set up only to be asked to trim, so it is left alone.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SENTIVA_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SENTIVA_SANITIZER_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(SENTIVA_SANITIZER_ALLOCATOR)
#include <malloc.h>
#define SENTIVA_TRIMS_FREED_MEMORY 1
#endif

void FreedMemory::releaseSoon()
{
#ifdef SENTIVA_TRIMS_FREED_MEMORY
    // A walk over every arena: milliseconds for a large heap, so never on the GUI thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}
