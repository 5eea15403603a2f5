#include "DevModelCode.h"

#include "Platform/Utf.h"

#include <gtest/gtest.h>

namespace
{
TEST(DevModelCode, NamesGiveTheirCodesAndAnythingElseMinusOne)
{
    struct Case
    {
        const wchar_t* name;
        int code;
    };
    const Case cases[] = {
        {L"K2700", 0},
        {L"WN-K2700MZ", 0},
        {L"WN-K2700MZ1", 0},
        {L"WN-K2700MZ2", 0},
        {L"K3100", 1},
        {L"VX-K3100", 1},
        {L"K3100P", 2},
        {L"VX-K3100P", 2},
        {L"VX-K3100P2", 2},
        {L"HB-7500RR", 3},
        {L"VX-5200RR", 4},
        {L"VX-5200P", 5},
        {L"HB-742RR", 6},
        // Exact text only: case, blanks, prefixes and further characters all count.
        {L"", -1},
        {L"k2700", -1},
        {L"hb-742rr", -1},
        {L" K3100", -1},
        {L"K3100 ", -1},
        {L"K3100PX", -1},
        {L"VX-K3100P3", -1},
        {L"WN-K2700", -1},
        {L"VX-5200", -1},
        {L"K27000", -1},
        {L"\uff2b2700", -1}, // a full-width K
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDevModelByName(c.name), c.code) << plat::wideToUtf8(c.name);

    // A zero inside the text does not end it.
    EXPECT_EQ(getDevModelByName(CString(std::wstring(L"K2700\0X", 7))), -1);
}
} // namespace
