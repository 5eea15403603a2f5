#pragma once
// Field access shared by the readers of files copied from lap-timer storage. Those files come
// from a device (or from whoever wrote the card), so counts are held to what the file can
// hold, fixed text fields are copied with their bound, and a file name read from them may only
// name a file inside its own folder.

#include <cstdint>
#include <cstdio>
#include <string>

namespace devfile
{
inline int32_t leI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// `count` records of `recordSize` bytes held to those that start within `bytesLeft` (a partial
// last record counts); a negative count is none.
size_t boundedCount(long long count, long long bytesLeft, long long recordSize);

// Reads up to `size` bytes; whatever the file does not have stays as it was (zero).
void readInto(FILE* file, void* buffer, size_t size);

// A fixed text field up to its first NUL or its width, whichever comes first.
std::string fixedText(const uint8_t* field, size_t width);

// True for a name that can only mean a file inside its folder: not empty, no '/' or '\\',
// no "..".
bool isPlainFileName(const std::string& name);
} // namespace devfile
