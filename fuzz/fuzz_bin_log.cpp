// The binary session log (.BIN): counting, reading with the callback and the CSV conversion,
// for every device type. The first byte picks the device type and the CSV form.
#include "FuzzSupport.h"

#include "DataConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::string path = fuzz::writeInput("log.BIN", in.rest(), in.restSize());
    const std::string csv = fuzz::scratch() + "/log.csv";

    CDataConverter conv(pick % 8);
    const int records = conv.countRecords(fuzz::wide(path));
    if (records != static_cast<int>(in.restSize() / BinLogRecord_S::kSize))
        fuzz::fail("record count differs from the file size");
    int kept = 0;
    int lastPercent = 0;
    conv.readLog(fuzz::wide(path), [&](BinLogSample_S* sample, int percent) {
        if (!sample || percent < lastPercent || percent > 100)
            fuzz::fail("bad sample or progress");
        lastPercent = percent;
        ++kept;
    });
    // A partial last record is decoded too, its missing bytes zero.
    if (static_cast<size_t>(kept) > (in.restSize() + BinLogRecord_S::kSize - 1) / BinLogRecord_S::kSize)
        fuzz::fail("more samples than records");
    conv.convertToCsv(path.c_str(), csv.c_str(), (pick >> 3) % 4);
    return 0;
}
