/*
 * Checks the session list store against a real SQLite file: what an insert writes and hands back
 * to the caller, what an update changes, and how a failed open shows itself. Each test starts with
 * a fresh temp root that holds a sessions folder and builds its CNewSessListDb on such a root.
 * Rows go in through the class and come back either through queryLastSession or through a raw
 * connection that bypasses it. The sessions folder has to exist before an insert, because the
 * store does not create it.
 */
#include "NewSessListDb.h"

#include "EnvDbFixture.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class NewSessListDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testenv::makeTempDir("sync");
        std::filesystem::create_directory(m_root + "/sessions");
    }
    CString root() const { return CString(plat::utf8ToWide(m_root)); }
    std::string file() const { return m_root + "/sessions/sessionList.db"; }

    std::string m_root;
};

// The id and the start text are left unset because the insert supplies both. Neighbouring fields
// mostly differ in value, so a column bound to the wrong field shows up in the full-row
// comparison.
SessList_S sampleSession()
{
    SessList_S s;
    s.gid = 11;
    s.uid = 12;
    s.devModel = 3;
    s.mark = 1;
    s.markName = L"Mark";
    s.respCode = 200; // never written by the insert
    s.userName = L"Zoë";
    s.raceType = 4;
    s.mapId = 5;
    s.dragType = 6;
    s.sName = L"Ring";
    s.unit = 1;
    s.timezone = 480;
    s.centerLat = 24.125;
    s.centerLon = 121.5;
    s.diffLat = 0.25;
    s.diffLon = 0.5;
    s.startTime = 1700000000;
    s.strTotalTime = L"00:10:00";
    s.duration = 600.5;
    s.distance = 12.75;
    s.maxSpd = 180.25;
    s.maxSpdLapNo = 2;
    s.laps = 3;
    s.bestLapNo = 2;
    s.strBestLapTime = L"01:40.123";
    s.bestLapTime = 100.123;
    s.videoNum = 1;
    s.folderName = L"f";
    // These quotes would end an SQL literal early if the text were pasted into a statement.
    s.desc = L"it's a 'desc'";
    s.carWeight = 1200;
    s.racerWeight = 75;
    s.comp1 = 8;
    s.comp2 = 9;
    s.driver = L"Driver";
    s.minValidLapTime = 30;
    s.nHz = 25;
    return s;
}
} // namespace

TEST_F(NewSessListDbTest, FirstInsertGetsIdOneWithDefaultRespCodeAndLocalStartText)
{
    CNewSessListDb db(root());
    SessList_S s = sampleSession();
    ASSERT_TRUE(db.insertSession(&s));
    EXPECT_EQ(1, s.id);
    // 1700000000 is 2023-11-14 22:13:20 UTC. The timezone counts minutes, so 480 adds eight hours
    // and moves the date on to the 15th.
    EXPECT_EQ(CString(L"2023/11/15 06:13:20"), s.startDateTime);

    SessList_S last;
    ASSERT_TRUE(db.queryLastSession(&last));
    EXPECT_EQ(1, last.id);
    EXPECT_EQ(-1, last.respCode);
    EXPECT_EQ(CString(L"2023/11/15 06:13:20"), last.startDateTime);
    EXPECT_EQ(CString(L"Zoë"), last.userName);
    EXPECT_EQ(CString(L"it's a 'desc'"), last.desc);
    EXPECT_EQ(100.123, last.bestLapTime);
    EXPECT_EQ(25, last.nHz);
    EXPECT_EQ(9, last.comp2);
}

TEST_F(NewSessListDbTest, LocalStartTextAroundTheEpoch)
{
    CNewSessListDb db(root());
    struct Case
    {
        int32_t startTime, timezone;
        const wchar_t* text;
    };
    // An offset of -60 at time 0 gives a moment before 1970, so the conversion must cope with
    // negative seconds. In the last case 22:13:20 UTC less 300 minutes is 17:13:20.
    const Case cases[] = {{0, 0, L"1970/01/01 00:00:00"},
                          {0, -60, L"1969/12/31 23:00:00"},
                          {1700000000, -300, L"2023/11/14 17:13:20"}};
    for (const Case& c : cases)
    {
        SessList_S s;
        s.startTime = c.startTime;
        s.timezone = c.timezone;
        ASSERT_TRUE(db.insertSession(&s));
        EXPECT_EQ(CString(c.text), s.startDateTime);
    }
}

TEST_F(NewSessListDbTest, UpdateWritesEveryColumn)
{
    CNewSessListDb db(root());
    SessList_S s = sampleSession();
    db.insertSession(&s);
    // The second row is there to prove that the update is limited to the row whose id matches.
    SessList_S other = sampleSession();
    db.insertSession(&other);

    s.respCode = 0;
    s.markName = L"M2";
    s.startDateTime = L"2000/01/01 00:00:00";
    s.maxSpd = 99.5;
    s.driver = L"D2";
    s.nHz = 10;
    ASSERT_TRUE(db.updateSession(&s));
    EXPECT_FALSE(db.updateSession(nullptr));

    envtest::RawDb raw(file());
    // The start text comes back as 2000/01/01 while startTime is still 1700000000, so an update
    // stores the text it is given and does not derive it again as the insert does.
    EXPECT_EQ(
        "1|11|12|3|1|M2|0|Zoë|4|5|6|Ring|1|480|24.125|121.5|0.25|0.5|2000/01/01 00:00:00|1700000000|"
        "00:10:00|600.5|12.75|99.5|2|3|2|01:40.123|100.123|1|f|it's a 'desc'|1200.0|75.0|8|9|D2|30|10\n",
        raw.rows("SELECT * FROM SessList WHERE id=1;"));
    // "-1|Driver" is nine characters long, so substr cuts off the line end that rows() adds.
    EXPECT_EQ("-1|Driver", raw.rows("SELECT respCode, driver FROM SessList WHERE id=2;").substr(0, 9));
}

TEST_F(NewSessListDbTest, EachObjectLearnsItsOwnRowId)
{
    // Both objects open the same file, so the second insert must report row 2 and not a count kept
    // per object.
    CNewSessListDb a(root());
    CNewSessListDb b(root());
    SessList_S s1 = sampleSession();
    SessList_S s2 = sampleSession();
    ASSERT_TRUE(a.insertSession(&s1));
    ASSERT_TRUE(b.insertSession(&s2));
    EXPECT_EQ(1, s1.id);
    EXPECT_EQ(2, s2.id);

    SessList_S last;
    last.id = 77;
    const std::string other = testenv::makeTempDir("sync");
    std::filesystem::create_directory(other + "/sessions");
    // The root is given with a trailing slash here and without one elsewhere; both forms must
    // work. With no rows to read, the query must leave the caller's record alone, hence the marker
    // id 77.
    CNewSessListDb empty(CString(plat::utf8ToWide(other)) + L"/");
    EXPECT_FALSE(empty.queryLastSession(&last));
    EXPECT_EQ(77, last.id);
}

TEST_F(NewSessListDbTest, MissingSessionsFolderLogsAndWritesNothing)
{
    testenv::DebugLogCapture log;
    const std::string bare = testenv::makeTempDir("bare");
    CNewSessListDb db(CString(plat::utf8ToWide(bare)));
    SessList_S s = sampleSession();
    EXPECT_FALSE(db.insertSession(&s));
    EXPECT_FALSE(db.queryLastSession(&s));
    EXPECT_NE(std::wstring::npos, log.text().find(L"[CNewSessListDb::openDb] err: "));
    EXPECT_FALSE(std::filesystem::exists(bare + "/sessions"));
    // The mutex was released after each failed open, or the second call would never return.
    EXPECT_FALSE(db.updateSession(&s));
}
