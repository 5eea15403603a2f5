/*
 * Checks the two text files written for beacons, byte for byte: the temporary gate file made from
 * the lap points of the open sport project, and the small file that pairs a beacon's name with a
 * track map. The gate test needs a fresh project for each run, which its fixture creates and
 * closes around the shared project manager. It is repeated for several locales, and the expected
 * text stays the same, so the decimal sign must not follow the locale. The name file needs no
 * project and is tested on its own.
 */
#include "SportBeaconFile.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"

#include "Platform/Utf.h"
#include "hxlLib.h"
#include "support/CommaDecimalLocale.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <fstream>

namespace
{
struct TempBeaconTest : testenv::LocaleParamTest
{
    void SetUp() override
    {
        testenv::LocaleParamTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a project is created.
        if (IsSkipped())
            return;
        getHxlLib().init(CString(plat::utf8ToWide(testenv::makeTempDir("program"))));
        getHxlLib().setProjectsFolder(CString(plat::utf8ToWide(testenv::makeTempDir("db.v5") + "/")));
        int err = 0;
        ASSERT_TRUE(getHxlLib().createProject(L"SportProjIndex", &err)) << err;
    }
    void TearDown() override
    {
        // The manager is a single shared instance. Left open, its project would carry over into
        // the next locale's run.
        CSportProjMgr::getInstance()->close();
        testenv::LocaleParamTest::TearDown();
    }
};
} // namespace

TEST_P(TempBeaconTest, GatesAsTypeLineAndFifteenDecimalEnds)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    ASSERT_TRUE(mgr->addLapPoint(0, L"SF", 48.1, 11.5, 48.2, 11.6));
    ASSERT_TRUE(mgr->addLapPoint(3, L"S1", -33.25, 151.125, -33.5, 151.0));
    // A point list without a line to take its points from writes nothing.
    ASSERT_TRUE(mgr->addLapPoint(5, L"list", 1, 2, 3, 4));
    ASSERT_TRUE(writeTempBeaconFile());
    const std::string path = plat::wideToUtf8(userBeaconFolder().str()) + "/TempBeacon.bcn";
    // A byte order mark, then UTF-16 little endian with CRLF line ends. Fifteen decimals show the
    // stored double: 48.1 has no exact binary form and ends in 001, while 11.5 is exact. The type
    // 5 point leaves no trace, not even its type line.
    EXPECT_EQ(testenv::readAll(path),
              "\xFF\xFE" +
                  plat::wideToUtf16le(L"0\r\n48.100000000000001, 11.500000000000000, 48.200000000000003, "
                                      L"11.600000000000000\r\n3\r\n-33.250000000000000, 151.125000000000000, "
                                      L"-33.500000000000000, 151.000000000000000\r\n"));
}

LAPMIRA_INSTANTIATE_LOCALES(TempBeaconTest);

TEST(SportBeaconNameFile, WrittenAndReadOnlyWithTheExactHeadLines)
{
    const std::string dir = testenv::makeTempDir("names");
    const CString path(plat::utf8ToWide(dir + "/20240102_030405.txt"));
    ASSERT_TRUE(writeBeaconNameFile(path, L"Spa", nullptr));
    EXPECT_EQ(testenv::readAll(dir + "/20240102_030405.txt"),
              "\xFF\xFE" + plat::wideToUtf16le(L"name\r\nSpa\r\ntrackMapName\r\n"));
    // `map` holds an old value to show that reading a file without a fourth line clears it.
    CString name, map = L"old";
    ASSERT_TRUE(readBeaconNameFile(path, name, map));
    EXPECT_EQ(name, L"Spa");
    EXPECT_EQ(map, L"");
    const CString mapName = L"Spa-Francorchamps";
    ASSERT_TRUE(writeBeaconNameFile(path, L"Spa", &mapName));
    ASSERT_TRUE(readBeaconNameFile(path, name, map));
    EXPECT_EQ(map, L"Spa-Francorchamps");

    // "Name" is not "name"; a third line other than "trackMapName" hides the fourth.
    const std::string other = dir + "/other.txt";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is read. It has no byte order mark; the second file below, written the same way,
    // is read all the same.
    std::ofstream(other, std::ios::binary) << "Name\r\nSpa\r\n";
    EXPECT_FALSE(readBeaconNameFile(CString(plat::utf8ToWide(other)), name, map));
    std::ofstream(other, std::ios::binary | std::ios::trunc) << "name\r\nMonza\r\nmap\r\nX\r\n";
    ASSERT_TRUE(readBeaconNameFile(CString(plat::utf8ToWide(other)), name, map));
    EXPECT_EQ(name, L"Monza");
    EXPECT_EQ(map, L"");
}
