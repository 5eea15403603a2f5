/*
 * Shared helpers that bound counts, reads and text taken from device files, so that a reader can
 * size its buffers from them.
 */
#include "DevFileFields.h"

#include "Platform/Utf.h"
#include "zqPath.h"

#include <cstring>
#include <sys/stat.h>

namespace devfile
{
size_t boundedCount(long long count, long long bytesLeft, long long recordSize)
{
    if (count <= 0 || bytesLeft <= 0 || recordSize <= 0)
        return 0;
    // Rounds up so that a partial last record counts: 2500 bytes of 1100-byte records give 3.
    const long long room = (bytesLeft + recordSize - 1) / recordSize;
    return static_cast<size_t>(count < room ? count : room);
}

void readInto(FILE* file, void* buffer, size_t size)
{
    if (size == 0)
        return;
    const size_t got = std::fread(buffer, 1, size, file);
    (void)got; // a short file leaves the rest untouched
}

std::string fixedText(const uint8_t* field, size_t width)
{
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), width));
}

bool isPlainFileName(const std::string& name)
{
    // c_str() would hide whatever follows an embedded NUL, so that is ruled out first.
    return name.find('\0') == std::string::npos && zqIsPlainFileName(name.c_str());
}
} // namespace devfile
