// The sector-walking flash-dump parser, into points and into full records; the records then go
// through the CSV form, the motion marking and the track form.
#include "DumpInput.h"

#include "LogDumpParser.h"
#include "MtkLogRecordList.h"

#include "Platform/mfc/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint32_t fields = in.u32();
    const std::wstring path = fuzz::wide(fuzz::writeDump(in, "dump.bin"));

    {
        CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
        CLogDumpParser parser(&file, 0);
        CLogPointList points(fields & 1);
        const int added = parser.parseDump(points);
        if (added < 0 || added != points.getCount())
            fuzz::fail("point count differs from what the parser reports");
    }
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CLogDumpParser parser(&file, 0);
    CMtkLogRecordList records;
    const int added = parser.parseDump(records);
    if (added < 0 || added != records.getCount())
        fuzz::fail("record count differs from what the parser reports");
    LogContent_S content;
    content.fromMask(static_cast<int>(fields >> 1));
    volatile size_t sink = records.csvText(content, static_cast<int>(fields >> 20) % 1441 - 720, fields & 2).size();
    records.markMotion();
    sink = sink + records.pipeText().size();
    (void)sink;
    return 0;
}
