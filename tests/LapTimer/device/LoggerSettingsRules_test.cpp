/*
 * Checks the rules that turn raw logger data into settings: version and serial lines sorted into
 * fields, drive sizes turned into a used percentage, and the built-in default record compared with
 * the shipped file. The drive test swaps in its own space reader, so no real drive is needed.
 */
#include "LoggerSettingsRules.h"

#include "zqFileSys.h"

#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(LoggerSettingsRulesTest, DeviceSysLinesGoToTheFirstRuleTheyMatch)
{
    const DeviceSysVersions_S v = parseDeviceSysVersions({
        L"VersionAP: 1.02",
        L"VersionBL:0.9",
        L"BL:not the boot loader", // the tag must follow the first character
        L"VersionBLE: 3.1",
        L"SN:A1B2",
        L"Model:HB-7500RR",
    });
    EXPECT_EQ(v.firmware.str(), L" 1.02") << "leading spaces kept";
    EXPECT_EQ(v.bootLoader.str(), L"0.9");
    EXPECT_EQ(v.ble.str(), L" 3.1");
    EXPECT_EQ(v.serial.str(), L"A1B2") << "SN: counts at the line's start";
    EXPECT_TRUE(v.hasFirmware && v.hasBootLoader && v.hasBle && v.hasSerial);

    const DeviceSysVersions_S none = parseDeviceSysVersions({L"", L"AGPS:0000,000000"});
    EXPECT_FALSE(none.hasFirmware || none.hasBootLoader || none.hasBle || none.hasSerial);
}

TEST(LoggerSettingsRulesTest, UsedShareFromTheDriveSize)
{
    const struct
    {
        uint64_t total, available;
        bool read;
        // 1000 total with 750 available gives 250 / 1000 = 25 percent. A total of 0 must not be
        // divided by, a failed read counts as 0, and 200 available of 100 must not wrap around in
        // unsigned arithmetic.
        double share;
    } cases[] = {{1000, 750, true, 25.0}, {0, 0, true, 0.0}, {1000, 10, false, 0.0}, {100, 200, true, 0.0}};
    for (const auto& c : cases)
    {
        setDriveSpaceReader([&c](const CString&, uint64_t& total, uint64_t& available) {
            total = c.total;
            available = c.available;
            return c.read;
        });
        EXPECT_DOUBLE_EQ(driveUsedShare(L"/media/x/"), c.share) << c.total << " " << c.available;
    }
    // The installed lambda refers to a table row of this test, so it must not stay behind for
    // later callers.
    setDriveSpaceReader(nullptr);
}

TEST(LoggerSettingsRulesTest, ShippedFactoryFileIsTheDefaultRecord)
{
    const std::wstring folder = getModuleFolder();
    std::ifstream in(plat::wideToUtf8(folder) + "DevDefaultConfig/7500RR-Default.CFG",
                     std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), {});
    const SystemCfg_S cfg = factoryDefaultSystemCfg();
    // A file that cannot be opened reads as an empty string and stops the test here, before the
    // single fields are looked at.
    ASSERT_EQ(shipped, std::string(cfg.bytes.begin(), cfg.bytes.end()));
    EXPECT_EQ(cfg.getLogRate(), 1u);
    EXPECT_EQ(cfg.getSleepSeconds(), 600u);
}
