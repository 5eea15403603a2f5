// The lap timer's binary beacon file: read whole and with a stated count and width (the first
// eight bytes), each gate's type asked for, and the beacon text written from it.
#include "FuzzSupport.h"

#include "DevBcnFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int count = static_cast<int>(in.u32());
    const int width = static_cast<int>(in.u32());
    const std::wstring path = fuzz::wide(fuzz::writeInput("beacons.bcn", in.rest(), in.restSize()));
    const size_t room = in.restSize() <= CDevBcnFile::kHeaderSize
                            ? 0
                            : (in.restSize() - CDevBcnFile::kHeaderSize + CDevBcnFile::kEntrySize - 1) /
                                  CDevBcnFile::kEntrySize;
    for (bool stated : {false, true})
    {
        CDevBcnFile file;
        if (!(stated ? file.loadCount(path.c_str(), count, width) : file.load(path.c_str())))
            fuzz::fail("beacon file not loaded");
        if (file.getCount() < 0 || static_cast<size_t>(file.getCount()) > room)
            fuzz::fail("more gates than the file has room for");
        volatile double sink = double(file.getWidth()) + file.getOpenTrackFlag() + file.getHeaderFrom128()[7];
        for (int i = 0; i < file.getCount(); ++i)
        {
            const DevBcnEntry_S& e = file.getEntry(i);
            sink = sink + e.lat + e.lon + e.heading +
                   CDevBcnFile::gateType(i, file.getCount(), file.getOpenTrackFlag());
        }
        file.saveBcns(fuzz::wide(fuzz::scratch()).c_str());
        (void)sink;
    }
    return 0;
}
