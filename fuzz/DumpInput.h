#pragma once
// Flash dumps for the dump parser targets. The first input byte chooses the form: bit 0 clear,
// the rest is the dump as it stands; bit 0 set, the rest fills the fronts of 64 KiB sectors that
// are otherwise erased (0xFF) and end with the BB BB BB BB tail, so short inputs reach the record
// decoding. Bits 1.. pick the record fields of the CSV form.
#include "FuzzSupport.h"

#include "LogPointList.h"
#include "MtkLogRecordList.h"

#include "Platform/mfc/File.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace fuzz
{
constexpr size_t kSectorSize = 0x10000;

inline std::string writeDump(Input& in, const std::string& name)
{
    const uint8_t form = in.byte();
    if (!(form & 1))
        return writeInput(name, in.rest(), in.restSize());
    const size_t room = kSectorSize - 4;
    const size_t sectors = std::max<size_t>(1, (in.restSize() + room - 1) / room);
    std::vector<uint8_t> bytes(sectors * kSectorSize, 0xFF);
    for (size_t s = 0; s < sectors; ++s)
    {
        const size_t from = s * room;
        const size_t n = std::min(room, in.restSize() - std::min(in.restSize(), from));
        std::copy_n(in.rest() + from, n, bytes.begin() + static_cast<std::ptrdiff_t>(s * kSectorSize));
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((s + 1) * kSectorSize - 4), 4, 0xBB);
    }
    return writeInput(name, bytes.data(), bytes.size());
}

// One input through a dump parser that `make(file)` builds (a std::unique_ptr), into points and
// into full records; the records then go through the CSV form, the motion marking and the track
// form.
template <class Make> int parseDumpInput(const uint8_t* data, size_t size, Make make)
{
    Input in(data, size);
    const uint32_t fields = in.u32();
    const std::wstring path = wide(writeDump(in, "dump.bin"));

    {
        CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
        CLogPointList points(fields & 1);
        const int added = make(&file)->parseDump(points);
        if (added < 0 || added != points.getCount())
            fail("point count differs from what the parser reports");
    }
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CMtkLogRecordList records;
    const int added = make(&file)->parseDump(records);
    if (added < 0 || added != records.getCount())
        fail("record count differs from what the parser reports");
    LogContent_S content;
    content.fromMask(static_cast<int>(fields >> 1));
    volatile size_t sink =
        records.csvText(content, static_cast<int>(fields >> 20) % 1441 - 720, fields & 2).size();
    records.markMotion();
    sink = sink + records.pipeText().size();
    (void)sink;
    return 0;
}
} // namespace fuzz
