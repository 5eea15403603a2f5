// The drive logger's settings record as the settings dialog reads and writes it: the file read
// (a short one zero-filled), every field shown, then written back. What was read goes back byte
// for byte but for the check byte, which makes the record's XOR zero; the field setters refuse
// what they are documented to refuse and change only their own bytes.
#include "FuzzSupport.h"

#include "SystemCfg.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
void expectOnly(const SystemCfg_S& before, const SystemCfg_S& after, size_t from, size_t count, const char* what)
{
    for (size_t i = 0; i < SystemCfg_S::kSize; ++i)
        if ((i < from || i >= from + count) && before.bytes[i] != after.bytes[i])
            fuzz::fail(std::string(what) + " changed a byte of another field");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeInput("SYSTEM.CFG", data, size);
    SystemCfg_S cfg;
    if (!readSystemCfg(CString(fuzz::wide(path)), cfg))
        fuzz::fail("an existing file not read");
    for (size_t i = 0; i < SystemCfg_S::kSize; ++i)
        if (cfg.bytes[i] != (i < size ? data[i] : 0))
            fuzz::fail("the record differs from the file's first bytes");

    const int zone = cfg.getTimeZone();
    volatile uint32_t sink = cfg.getLogRate() + cfg.getSleepSeconds();
    volatile float shown = cfg.getLogStartSpeed() + cfg.getFixedPoint92();
    (void)sink;
    (void)shown;

    const std::string out = fuzz::scratch() + "/SYSTEM.OUT";
    SystemCfg_S written = cfg;
    if (!writeSystemCfg(written, CString(fuzz::wide(out))))
        fuzz::fail("the record not written");
    std::ifstream in(out, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (back.size() != SystemCfg_S::kSize)
        fuzz::fail("the written record is not 96 bytes");
    uint8_t sum = 0;
    for (size_t i = 0; i < back.size(); ++i)
    {
        sum ^= static_cast<uint8_t>(back[i]);
        if (i != 4 && static_cast<uint8_t>(back[i]) != cfg.bytes[i])
            fuzz::fail("a byte the dialog did not edit went back changed");
    }
    if (sum != 0)
        fuzz::fail("the check byte does not make the XOR zero");

    // The setters with the values read, and with values out of their range.
    SystemCfg_S edited = cfg;
    if (zone >= -12 && zone <= 14)
    {
        if (!edited.setTimeZone(zone))
            fuzz::fail("the time zone read was refused");
    }
    if (edited.setTimeZone(15) || edited.setTimeZone(-13))
        fuzz::fail("a time zone off the globe taken");
    if (edited.setSleepSeconds(9) || edited.setSleepSeconds(10000))
        fuzz::fail("a sleep time out of range taken");
    if (edited.setLogStartSpeed(std::nanf("")) || edited.setLogStartSpeed(-1.0f))
        fuzz::fail("a start speed below zero taken");
    expectOnly(cfg, edited, 6, 2, "the time zone");
    return 0;
}
