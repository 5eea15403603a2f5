/*
 * Checks the table of WiFi model versions: inserting and reading a row, changing the firmware
 * versions of one model, and setting the track version across the rows. SetUp points the shared
 * store at a fresh folder, so a test starts with an empty table and ids count from 1. Results are
 * read through the store or, after updates, straight from its database file.
 */
#include "WiFiModelVerDb.h"

#include "EnvDbFixture.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
class WiFiModelVerDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testenv::makeTempDir("wifiver");
        m_pDb = CWiFiModelVerDb::getInstance();
        m_pDb->reRoot(CString(plat::utf8ToWide(m_folder)));
    }
    static WiFiModelVer_S model(const wchar_t* name, const wchar_t* track)
    {
        WiFiModelVer_S v;
        v.model = name;
        v.bl = L"1.0";
        v.ap = L"2.0";
        v.font = 3;
        v.track = track;
        return v;
    }
    std::string m_folder;
    CWiFiModelVerDb* m_pDb = nullptr;
};
} // namespace

TEST_F(WiFiModelVerDbTest, TrackVersionOnEmptyTableThenRowsKeepTheirOwn)
{
    // Succeeds with no row to change, and the value is not remembered: the row inserted next keeps
    // T1 instead of T9.
    EXPECT_TRUE(m_pDb->setTrackVersion(L"T9"));
    const WiFiModelVer_S a = model(L"LX-20", L"T1");
    ASSERT_TRUE(m_pDb->insertModelVersion(&a));
    EXPECT_FALSE(m_pDb->insertModelVersion(nullptr));

    WiFiModelVer_S got;
    ASSERT_TRUE(m_pDb->queryModelVersion(L"LX-20", &got));
    EXPECT_EQ(1, got.id);
    EXPECT_EQ(CString(L"LX-20"), got.model);
    EXPECT_EQ(CString(L"1.0"), got.bl);
    EXPECT_EQ(CString(L"2.0"), got.ap);
    EXPECT_EQ(3, got.font);
    EXPECT_EQ(CString(L"T1"), got.track);
}

TEST_F(WiFiModelVerDbTest, UpdatesReachTheirRows)
{
    const WiFiModelVer_S a = model(L"LX-20", L"T1");
    const WiFiModelVer_S b = model(L"LX-30", L"T1");
    m_pDb->insertModelVersion(&a);
    m_pDb->insertModelVersion(&b);
    EXPECT_TRUE(m_pDb->updateFirmwareVersions(L"LX-30", L"1.5", L"2.5", 7));
    EXPECT_TRUE(m_pDb->setTrackVersion(L"T2"));
    // Reads the file beside the store, so the comparison shows what was really written. Only LX-30
    // gets the new firmware values, while T2 reaches both rows.
    envtest::RawDb raw(m_folder + "/local_env.db");
    EXPECT_EQ("1|LX-20|1.0|2.0|3|T2\n2|LX-30|1.5|2.5|7|T2\n",
              raw.rows("SELECT * FROM WiFiModelVer ORDER BY id;"));
}

TEST_F(WiFiModelVerDbTest, MissingModelLeavesRecordUnchanged)
{
    // Filled with recognisable values first, so that a miss which cleared or overwrote the record
    // would show.
    WiFiModelVer_S got = model(L"mine", L"X");
    got.id = 42;
    EXPECT_FALSE(m_pDb->queryModelVersion(L"LX-99", &got));
    EXPECT_EQ(42, got.id);
    EXPECT_EQ(CString(L"mine"), got.model);
    EXPECT_FALSE(m_pDb->queryModelVersion(L"LX-99", nullptr));
}
