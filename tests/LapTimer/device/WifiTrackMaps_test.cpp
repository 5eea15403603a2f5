// The official track maps to send: a test-made TrackMap.zip unpacked into DevAutoMap and its list
// against the device's, in a temp work folder.
#include "WifiTrackMaps.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/RawZip.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// Gives each test a work folder of its own. partialUpdateList finds both its inputs there,
// TrackMap.zip and the device's UpdateList.csv, so a test writes them before the call.
class WifiTrackMapsTest : public testing::Test
{
protected:
    void SetUp() override { m_strWork = testenv::makeTempDir("work"); }
    CString work() const { return CString(plat::utf8ToWide(m_strWork)); }
    void package(const std::map<std::string, std::string>& entries)
    {
        testenv::writeRawZip(m_strWork + "/TrackMap.zip", entries);
    }
    void deviceList(const std::string& text) { testenv::writeFile(m_strWork + "/UpdateList.csv", text); }

    std::string m_strWork;
};

TEST_F(WifiTrackMapsTest, NewerAndMissingMapsAreSentAndTheDeviceListGoes)
{
    package({{"TrackMap/UpdateList.csv", "A,3\r\nB,5\r\nC,1\r\n"},
             {"TrackMap/B.bin", "b"},
             {"TrackMap/table.tbl", "t"},
             {"../x", "escape"}});
    deviceList("A,3\r\nB,4\r\nZ,9\r\n");
    std::vector<CString> tags;
    ASSERT_TRUE(CWifiTrackMaps::partialUpdateList(work(), tags));
    // A is 3 on both sides and stays, B is 5 against the device's 4, and C is not on the device at
    // all. Z exists only on the device and is left alone.
    EXPECT_EQ((std::vector<CString>{L"B", L"C"}), tags);
    EXPECT_TRUE(fs::exists(m_strWork + "/DevAutoMap/TrackMap/B.bin"));
    // Unpacked into DevAutoMap, the entry "../x" would end up here.
    EXPECT_FALSE(fs::exists(m_strWork + "/x"));
    // The device's list is used up by the call, so it has to be written again before the next one.
    EXPECT_FALSE(fs::exists(m_strWork + "/UpdateList.csv"));

    // A package without maps offers nothing; its earlier files do not linger.
    package({{"TrackMap/UpdateList.csv", ""}});
    deviceList("A,3\r\n");
    ASSERT_TRUE(CWifiTrackMaps::partialUpdateList(work(), tags));
    EXPECT_TRUE(tags.empty());
    EXPECT_FALSE(fs::exists(m_strWork + "/DevAutoMap/TrackMap/B.bin"));

    // Only the TrackMap folder inside goes; DevAutoMap itself stays.
    CWifiTrackMaps::clearPackageFolder(work());
    EXPECT_FALSE(fs::exists(m_strWork + "/DevAutoMap/TrackMap"));
    EXPECT_TRUE(fs::exists(m_strWork + "/DevAutoMap"));
}

TEST_F(WifiTrackMapsTest, MissingListsAndUnsafeTagsAreLogged)
{
    testenv::DebugLogCapture log;
    std::vector<CString> tags;
    // There is a device list but no package yet, so the package's list is the one reported as
    // missing.
    deviceList("A,1\r\n");
    EXPECT_FALSE(CWifiTrackMaps::partialUpdateList(work(), tags));
    EXPECT_NE(std::wstring::npos, log.text().find(L"remote UpdateList.csv doesn't exist ... [err]"));

    package({{"TrackMap/UpdateList.csv", "../../etc,2\r\nGood_1,2\r\n"}});
    // Removed by hand so that the next call finds no device list, whatever the failed call before
    // it did with the file.
    fs::remove(m_strWork + "/UpdateList.csv");
    EXPECT_FALSE(CWifiTrackMaps::partialUpdateList(work(), tags));
    EXPECT_NE(std::wstring::npos, log.text().find(L"local UpdateList.csv doesn't exist ... [err]"));

    // An empty device list is not a missing one: the device simply has no maps, and every map of
    // the package would be sent. The unsafe tag is logged and skipped without stopping the others.
    deviceList("");
    ASSERT_TRUE(CWifiTrackMaps::partialUpdateList(work(), tags));
    EXPECT_EQ(std::vector<CString>{L"Good_1"}, tags);
    EXPECT_NE(std::wstring::npos, log.text().find(L"track tag \"../../etc\" ... [err]"));
}
} // namespace
