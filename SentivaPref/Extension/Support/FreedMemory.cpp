#include "FreedMemory.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::releaseSoon()
{
#if defined(__GLIBC__)
    // A walk over every arena: milliseconds for a large heap, so never on the GUI thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}
