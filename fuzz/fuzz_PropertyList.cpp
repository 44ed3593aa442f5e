// Property lists from files: any bytes are refused or read, never a crash, a hang or a leak.

#include "Platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    Platform::PropertyList::fromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    return 0;
}
