// The session files of the lap timers' storage: the circuit track file, the rally beacon-info
// file, the drag file and the rally beacon list (a device beacon file read with a stated count,
// then written out as text). The first byte picks the reader; for the beacon list the next
// eight bytes are the stated count and gate width.
#include "FuzzSupport.h"

#include "DevBcnInfoFile.h"
#include "DevBcnRecordFile.h"
#include "DevDragFile.h"
#include "DevTrackFile.h"

#include <cstring>

namespace
{
void trackFile(const std::wstring& path, size_t fileSize)
{
    CDevTrackFile file;
    if (!file.load(path))
        fuzz::fail("track file not loaded");
    const std::string name = file.getHeaderData();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        fuzz::fail("track file names a beacon file outside its folder: " + name);
    volatile unsigned sink = static_cast<unsigned>(file.getCount()) + static_cast<unsigned>(file.getHeaderValue1136());
    size_t bytes = 0;
    auto block = [&](const DevTrackBlock_S& b) {
        if (b.records.size() % CDevTrackFile::kRecordSize != 0)
            fuzz::fail("partial beacon record kept");
        bytes += b.records.size();
        sink = sink + b.head[35];
    };
    block(file.getFirstBlock());
    block(file.getSecondBlock());
    for (const DevTrackBlock_S& g : file.getGroups())
        block(g);
    // Blocks are read as far as the file has them; a partial last record adds at most one.
    if (bytes > fileSize + CDevTrackFile::kRecordSize * (file.getGroups().size() + 2))
        fuzz::fail("track file keeps far more records than the file holds");
    (void)sink;
}

void infoFile(const std::wstring& path)
{
    CDevBcnInfoFile file;
    if (!file.load(path))
        fuzz::fail("info file not loaded");
    const CString name = file.getName();
    if (name.Find(L'/') >= 0 || name.Find(L"..") >= 0)
        fuzz::fail("beacon-info file names a file outside its folder");
    volatile unsigned sink = static_cast<unsigned>(file.getValue()) + static_cast<unsigned>(file.getVersion());
    (void)sink;
}

void dragFile(const std::wstring& path, size_t fileSize)
{
    CDevDragFile file;
    if (!file.load(path))
        fuzz::fail("drag file not loaded");
    unsigned sum = 0;
    for (int v : {file.getHeaderValue56(), file.getHeaderValue60(), file.getHeaderValue64(), file.getHeaderValue68()})
        sum += static_cast<unsigned>(v);
    volatile unsigned sink = sum;
    const int count = file.getRecordCount();
    if (count < 0 || static_cast<size_t>(count) > fileSize / CDevDragFile::kRecordSize + 1)
        fuzz::fail("drag file keeps more records than it holds");
    for (int i = 0; i < count; ++i)
        sink = sink + file.getRecord(i)[CDevDragFile::kRecordSize - 1];
    (void)sink;
}

void beaconList(const std::wstring& path, int count, int width)
{
    CDevBcnRecordFile list;
    list.read(path, count, width);
    volatile double sink = double(list.getOpenTrack()) + list.getWidth();
    for (int i = 0; i < list.getCount(); ++i)
        sink = sink + list.getRecord(i).lat + list.getRecord(i).lon + list.getRecord(i).heading;
    list.writeText(fuzz::wide(fuzz::scratch() + "/rally.txt"));
    (void)sink;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte() % 4;
    int count = 0;
    int width = 0;
    if (pick == 3)
    {
        count = static_cast<int>(in.u32());
        width = static_cast<int>(in.u32());
    }
    const std::wstring path = fuzz::wide(fuzz::writeInput("storage.DAT", in.rest(), in.restSize()));
    switch (pick)
    {
    case 0:
        trackFile(path, in.restSize());
        break;
    case 1:
        infoFile(path);
        break;
    case 2:
        dragFile(path, in.restSize());
        break;
    default:
        beaconList(path, count, width);
        break;
    }
    return 0;
}
