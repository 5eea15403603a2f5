#pragma once
// The baseline of the export benchmarks: `bytes` bytes written the way the program writes a file,
// replaced whole (a temporary file in the folder, synced, renamed over the target, the folder
// synced: Platform/ReplaceFile), 64 KiB at a time, so the ratio measures the writer and not the
// sync that every export pays.

#include "Platform/ReplaceFile.h"

#include <algorithm>
#include <string>

inline bool benchPlainWrite(const std::string& path, size_t bytes)
{
    static const std::string block(1 << 16, 'x');
    plat::CReplaceFile file;
    if (!file.create(path))
        return false;
    for (size_t left = bytes; left > 0;)
    {
        const size_t n = std::min(left, block.size());
        file.write(block.data(), n);
        left -= n;
    }
    return file.commit();
}
