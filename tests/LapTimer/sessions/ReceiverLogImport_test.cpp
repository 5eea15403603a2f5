/*
 * Imports a scripted receiver memory into the session stores and checks what lands there. A test
 * fills the fake device with timed points, run() hands it to a fresh importer through the shared
 * context, and the stored sessions are read back by the ids the import returned. The checks cover
 * where the stream of points is cut, how a session's points and row are filled, which sessions
 * count as duplicates, and what a failed download leaves behind.
 */
#include "ReceiverLogImport.h"

#include "GeoCalc.h"
#include "LogPointList.h"
#include "SessionsFixture.h"

using namespace sessionstest;

namespace
{
// The receiver's memory as the link would hand it over, with a scripted result.
class FakeDownloader : public logDownloader_V
{
public:
    int downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress) override
    {
        if (progress)
            progress({50, 112, {100, 200}, ""});
        for (const LogPoint_S& p : m_points)
            points->add(p, false, false, false);
        return m_nResult;
    }

    // A point `seconds` (and ms) after the base time, moving north with time.
    void add(int64_t seconds, int ms = 0)
    {
        LogPoint_S p;
        p.valid = 1;
        p.time = 1700000000 + seconds;
        p.ms = static_cast<int16_t>(ms);
        p.lat = 24.0 + seconds * 1e-5;
        p.lon = 121.0;
        // These values are exact in binary, so the stored doubles can be compared with 10.5, 30.25
        // and 45.5 without a rounding error.
        p.height = 10.5f;
        p.speed = 30.25f;
        p.heading = 45.5f;
        p.gx = -300;
        p.gy = 12;
        p.gz = 1024;
        m_points.push_back(p);
    }

    std::vector<LogPoint_S> m_points;
    int m_nResult = 0;
    int m_nReports = 0;
};

class ReceiverLogImportTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        // Sets the longest gap inside one session to 20 minutes, or 1200 s; the cases below are
        // built around that limit.
        CRegistrySetting::g_SetSeparateTrackMinute(20);
        m_context.downloader = &m_device;
        m_context.readDriver = L"Kim";
        m_context.readDesc = L"Wet";
        m_context.downloadProgress = [this](const LogDownloadProgress_S& r) {
            m_lastCode = r.code;
            return true;
        };
    }

    // m_ids is not cleared between runs, so sizes() matches a case only if the import replaces the
    // list's contents. The 2 comes back as the stored race type.
    bool run()
    {
        CReceiverLogImport import(m_context);
        return import.readReceiverLog(&m_ids, 2, &m_duplicates);
    }

    // Points per stored session, in memory order.
    std::vector<int> sizes()
    {
        std::vector<int> out;
        for (const CString& id : m_ids)
            out.push_back(CSessDb(std::stoi(narrow(id)), L"").countWayPoints());
        return out;
    }

    FakeDownloader m_device;
    ImportContext m_context;
    std::vector<CString> m_ids;
    int m_duplicates = -1;
    int m_lastCode = 0;
};

TEST_F(ReceiverLogImportTest, GapsCutTheMemoryIntoSessions)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int64_t, int>> times; // seconds, ms
        std::vector<int> sizes;
    };
    // From 1 s to 1201 s is exactly 1200 s and stays together, while one more millisecond cuts:
    // the limit itself is allowed and milliseconds count. The step from 11 s to 9 s cuts although
    // the gap is tiny.
    const Case cases[] = {
        {"20 minutes apart stay together", {{0, 0}, {1, 0}, {1201, 0}}, {3}},
        {"a millisecond more cuts", {{0, 0}, {1, 0}, {1201, 1}}, {2, 1}},
        {"21 minutes apart cut", {{0, 0}, {1260, 0}, {1261, 0}}, {1, 2}},
        {"a step back cuts", {{10, 0}, {11, 0}, {9, 0}, {10, 0}}, {2, 2}},
        {"a lone point between gaps", {{0, 0}, {1, 0}, {5000, 0}, {9000, 0}, {9001, 0}}, {2, 1, 2}},
    };
    // The cases share one store. Moving each by 100000 s keeps its sessions from starting at a
    // second that an earlier case stored, which would drop them as duplicates.
    int64_t base = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_device.m_points.clear();
        for (const auto& [s, ms] : c.times)
            m_device.add(base + s, ms);
        base += 100000;
        ASSERT_TRUE(run());
        EXPECT_EQ(sizes(), c.sizes);
        EXPECT_EQ(m_duplicates, 0);
    }
    EXPECT_EQ(m_lastCode, 112);
}

TEST_F(ReceiverLogImportTest, EachSessionNumbersItsPointsAndMeasuresFromItsStart)
{
    // The 4998 s between the third and the fourth point cut this into sessions of three and two
    // points.
    m_device.add(0, 250);
    m_device.add(1);
    m_device.add(2);
    m_device.add(5000);
    m_device.add(5001, 999);
    ASSERT_TRUE(run());
    ASSERT_EQ(m_ids.size(), 2u);
    CGeoCalc geo;
    for (size_t k = 0; k < 2; ++k)
    {
        const int id = std::stoi(narrow(m_ids[k]));
        CSessDb db(id, L"");
        std::vector<WayPoint_S> pts(static_cast<size_t>(db.countWayPoints()));
        db.queryAllWayPoints(pts.data(), static_cast<int>(pts.size()));
        EXPECT_EQ(pts[0].distance, 0.0);
        for (size_t j = 0; j < pts.size(); ++j)
        {
            EXPECT_EQ(pts[j].id, static_cast<int>(j) + 1);
            if (j > 0)
            {
                // A running sum from the session's own first point, so the way across the gap is
                // not counted in the second session.
                EXPECT_DOUBLE_EQ(pts[j].distance,
                                 pts[j - 1].distance + geo.ecefDistance(pts[j - 1].lat, pts[j - 1].lon,
                                                                        pts[j].lat, pts[j].lon));
            }
        }
        // Raw counts, not g.
        EXPECT_EQ(pts[0].Gx, -300);
        EXPECT_EQ(pts[0].Gz, 1024);
        EXPECT_DOUBLE_EQ(pts[0].altitude, 10.5);
        EXPECT_DOUBLE_EQ(pts[0].speed, 30.25);
        EXPECT_DOUBLE_EQ(pts[0].heading, 45.5);
        const SessList_S s = row(id);
        EXPECT_EQ(s.startTime, pts[0].time);
        EXPECT_EQ(s.driver, CString(L"Kim"));
        EXPECT_EQ(s.desc, CString(L"Wet"));
        EXPECT_EQ(s.raceType, 2);
        EXPECT_EQ(s.devModel, 0);
        EXPECT_EQ(s.nHz, 10);
        EXPECT_EQ(s.userName, CString(L"--"));
        // The path runs straight north, so the centre lies halfway between its ends: 24.00000 and
        // 24.00002 give 24.00001 in the first session.
        EXPECT_NEAR(s.centerLat, (pts.front().lat + pts.back().lat) / 2, 1e-12);
    }
    const int first = std::stoi(narrow(m_ids[0]));
    WayPoint_S p{};
    CSessDb(first, L"").queryFirstWayPoint(&p);
    EXPECT_EQ(p.time, 1700000000);
    EXPECT_EQ(p.ms, 250);
    CSessDb(std::stoi(narrow(m_ids[1])), L"").queryLastWayPoint(&p);
    EXPECT_EQ(p.ms, 999);
}

TEST_F(ReceiverLogImportTest, ASessionStartingAtAStoredSecondIsDropped)
{
    SessList_S stored;
    // The base time plus 5000 s, the second in which the middle one of three imported sessions
    // starts; its 400 ms make no difference. The sessions at 0 and 9000 are kept, so with this row
    // the list holds three.
    stored.startTime = 1700005000;
    stored.centerLat = 1; // another place: only the second counts here
    stored.centerLon = 2;
    addSession(stored, {});
    m_device.add(0);
    m_device.add(5000, 400);
    m_device.add(5001);
    m_device.add(9000);
    ASSERT_TRUE(run());
    EXPECT_EQ(m_duplicates, 1);
    EXPECT_EQ(sizes(), (std::vector<int>{1, 1}));
    EXPECT_EQ(countSessions(), 3);
}

TEST_F(ReceiverLogImportTest, AFailedDownloadStoresNothing)
{
    m_device.add(0);
    // The fake still delivers its point before it returns 3, so the empty list shows that points
    // already received are discarded on failure.
    m_device.m_nResult = 3;
    EXPECT_FALSE(run());
    EXPECT_EQ(countSessions(), 0);
    m_context.downloader = nullptr;
    EXPECT_FALSE(run());
}
} // namespace
