#include "SessionChooserModel.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}
} // namespace

TEST(SessionChooserModel, AChosenRunTakesItsHeaderWhateverTheLetterCase)
{
    struct
    {
        const char* run;
        const char* header; // nullptr: the run has none
    } cases[] = {
        {"23051201.BIN", "23051201.DAT"},
        {"23051202.bin", "23051202.dat"},
        {"23051203.Bin", "23051203.DAT"},
        {"23051204.bin", nullptr},
    };
    const std::string device = testenv::makeTempDir("device");
    int k = 0;
    for (const auto& c : cases)
    {
        const std::string readlog = testenv::makeTempDir("readlog") + "/";
        testenv::writeFile(device + "/" + c.run, "log");
        if (c.header)
            testenv::writeFile(device + "/" + c.header, "header");
        CString entry;
        ASSERT_TRUE(copyChosenLog(wide(device + "/" + c.run), wide(readlog), k, entry)) << c.run;
        const std::string stem = readlog + std::to_string(k);
        EXPECT_EQ(entry, wide(stem + ".BIN"));
        EXPECT_EQ(testenv::readAll(stem + ".BIN"), "log") << c.run;
        if (c.header)
            EXPECT_EQ(testenv::readAll(stem + ".DAT"), "header") << c.run;
        else
            EXPECT_FALSE(std::filesystem::exists(stem + ".DAT")) << c.run;
        ++k;
    }
}
