// The sector-walking flash-dump parser.
#include "DumpInput.h"

#include "LogDumpParser.h"

// Gives the input to the driver fuzz_mtk_chunk.cpp also uses; only the parser its factory makes
// differs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::parseDumpInput(data, size,
                                [](CFile* file) { return std::make_unique<CLogDumpParser>(file, 0); });
}
