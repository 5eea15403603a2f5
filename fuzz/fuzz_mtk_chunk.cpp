// The chunked flash-dump parser (records found by their checksum).
#include "DumpInput.h"

#include "MtkChunkParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::parseDumpInput(data, size,
                                [](CFile* file) { return std::make_unique<CMtkChunkParser>(file); });
}
