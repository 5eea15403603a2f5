// The catalogue's binary gate file (.bcnx): read into an exactly sized table (so a write past it
// is caught), each gate turned into its text line, and both text conversions.
#include "FuzzSupport.h"

#include "BeaconFiles.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeInput("gates.bcnx", data, size);
    const CString src(fuzz::wide(path));
    auto table = std::make_unique<Beacon_S[]>(kMaxBeacons);
    const int count = readBcnFile(src, table.get());
    if (count < 0 || count > kMaxBeacons)
        fuzz::fail("gate count out of range");
    volatile size_t sink = 0;
    for (int i = 0; i < count; ++i)
    {
        if (strnlen(table[i].name, sizeof table[i].name) == sizeof table[i].name)
            fuzz::fail("gate name without its terminator");
        sink = sink + makeBcnsLine(table[i]).GetLength();
    }
    convertBcnToBcns(src, CString(fuzz::wide(fuzz::scratch() + "/gates.bcns")));
    sink = sink + textBcnOfBcn(src).GetLength();
    (void)sink;
    return 0;
}
