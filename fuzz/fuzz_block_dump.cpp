// The block-reading logger's dump: whole 64 KiB blocks of text records. The first input byte
// chooses the form (see DumpInput.h: bit 0 set spreads the rest over erased blocks so short
// inputs reach the records). A dump whose length is no multiple of the block size gives no
// point; every point added is counted, and its position is finite.
#include "DumpInput.h"

#include "BlockDump.h"

#include <cmath>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const bool keepMarks = in.byte() & 1;
    const std::string path = fuzz::writeDump(in, "block.bin");
    const size_t bytes = std::filesystem::file_size(path);
    CFile file(fuzz::wide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CLogPointList points(keepMarks);
    const int added = parseBlockDump(file, points);
    if (added < 0 || added != points.getCount())
        fuzz::fail("point count differs from what the parser reports");
    if (bytes % kBlockDumpBlockSize != 0 && added != 0)
        fuzz::fail("points from a dump of broken blocks");
    for (int i = 0; i < points.getCount(); ++i)
    {
        const LogPoint_S& p = points.at(i);
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon))
            fuzz::fail("a point off any position");
    }
    return 0;
}
