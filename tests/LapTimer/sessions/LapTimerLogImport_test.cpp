/*
 * Imports small made-up logs and compares what reaches the session list, the point databases and
 * the output lists with the input records. The helpers encode records into binary files in the
 * readlog folder, and run() passes these to the importer with generated driver and description
 * texts. Ids, header paths and the duplicate count land in fixture members, which each import
 * fills afresh, so a test can call run() repeatedly and check just the latest result.
 */
#include "LapTimerLogImport.h"

#include "GeoCalc.h"
#include "SessionsFixture.h"
#include "StorePath.h"

#include "Platform/registry/MachineKeys.h"

#include <cmath>

using namespace sessionstest;
using testenv::LeBytes;

namespace
{
struct Rec
{
    double lat; // degrees
    double lon;
    int32_t time;
    int16_t ms = 0;
    int fix = 2;
};

// Degrees as the log stores them: ddmm.mmmm.
double ddmm(double deg)
{
    const double whole = std::trunc(deg);
    // 24.5 splits into 24 and 0.5 and becomes 2400 + 30 = 2430; 121.25 becomes 12115. Truncating
    // toward zero keeps degrees and minutes on the same sign for negative input.
    return whole * 100 + (deg - whole) * 60;
}

LeBytes logOf(const std::vector<Rec>& recs)
{
    LeBytes b;
    for (size_t i = 0; i < recs.size(); ++i)
    {
        // Records sit at a fixed stride of 64 bytes, so record 2 starts at byte 128.
        const size_t at = i * 64;
        b.put<uint8_t>(at, static_cast<uint8_t>(recs[i].fix))
            .put<char>(at + 1, 'A')
            .put<int16_t>(at + 2, recs[i].ms);
        b.put<double>(at + 4, ddmm(recs[i].lat)).put<double>(at + 12, ddmm(recs[i].lon));
        b.put<int32_t>(at + 20, recs[i].time);
        b.put<float>(at + 24, 50.0f).put<float>(at + 28, 12.0f).put<float>(at + 32, 90.0f);
        b.put<int16_t>(at + 36, 256).put<int16_t>(at + 38, 0).put<int16_t>(at + 40, -256);
        // The last field ends at byte 42 of the record; growing to the full stride keeps the final
        // record complete too.
        b.resize(at + 64);
    }
    return b;
}

// Gives four records of which three are usable, as the second has a zero position. With the
// defaults the usable ones span latitude 24.5 to 24.502 and longitude 121.2495 to 121.2505, the
// numbers the box and centre checks rely on.
std::vector<Rec> threePoints(int32_t start = 1700000000, double lat = 24.5, double lon = 121.25)
{
    return {{lat, lon, start},
            {0, 0, start + 1},
            {lat + 0.001, lon + 0.0005, start + 1, 500},
            {lat + 0.002, lon - 0.0005, start + 2}};
}

// A circuit header (kind 1): log rate byte and minimum lap time.
void writeHeader(const std::string& path, int rate, int minLap)
{
    LeBytes h(1164);
    h.put<uint8_t>(1092, static_cast<uint8_t>(rate)).put<int16_t>(1036, static_cast<int16_t>(minLap));
    h.writeTo(path);
}

std::string frequencyOf(const std::string& sessFile)
{
    sqlite3* db = nullptr;
    sqlite3_open(sessFile.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM info WHERE name='frequency';", -1, &s, nullptr);
    // The text is copied into the string here because SQLite's pointer stops being valid once the
    // statement is finalized. A missing row gives an empty string.
    std::string v =
        sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

class LapTimerLogImportTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        m_readlog = m_workspace + "/readlog";
        std::filesystem::create_directories(m_readlog);
    }

    CString writeLog(int k, const std::vector<Rec>& recs)
    {
        const std::string path = m_readlog + "/" + std::to_string(k) + ".BIN";
        logOf(recs).writeTo(path);
        return wide(path);
    }

    // Texts are numbered by position in files, so a test can tell which input a stored row came
    // from even after another input was dropped.
    bool run(std::vector<CString> files, int raceType, int deviceType)
    {
        std::vector<CString> drivers;
        std::vector<CString> descs;
        for (size_t i = 0; i < files.size(); ++i)
        {
            drivers.push_back(CString(L"Driver ") + wide(std::to_string(i)));
            descs.push_back(CString(L"Desc ") + wide(std::to_string(i)));
        }
        CLapTimerLogImport import(m_context);
        return import.readLog(&files, &drivers, &descs, &m_ids, &m_headers, raceType, deviceType,
                              &m_duplicates);
    }

    ImportContext m_context;
    std::vector<CString> m_ids;
    std::vector<CString> m_headers;
    // Starts at a value no count can have, so a check for 0 passes only if the import wrote it.
    int m_duplicates = -1;
    std::string m_readlog;
};

TEST_F(LapTimerLogImportTest, EachDeviceTypeGivesItsRowPointsAndBox)
{
    CRegistrySetting::g_SetDistanceUnit(1);
    struct Case
    {
        int deviceType;
        int fix; // a fix status the type's converter accepts
        const wchar_t* model;
    };
    const Case cases[] = {{1, 1, L"VX-K3100"},
                          {2, 2, L"VX-K3100P2"},
                          {3, 3, L"HB-7500RR"},
                          {4, 2, L"VX-5200RR"},
                          {5, 3, L"VX-5200P"}};
    int start = 1700000000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceType);
        // Moving the start by 100 seconds per case keeps a log from matching the session stored by
        // the case before, which would count as a duplicate.
        std::vector<Rec> recs = threePoints(start += 100);
        for (Rec& r : recs)
            r.fix = c.fix;
        ASSERT_TRUE(run({writeLog(c.deviceType, recs)}, 1, c.deviceType));
        ASSERT_EQ(m_ids.size(), 1u);
        const int id = std::stoi(narrow(m_ids[0]));
        const SessList_S s = row(id);
        EXPECT_EQ(s.devModel, c.deviceType);
        EXPECT_EQ(s.raceType, 1);
        EXPECT_EQ(s.unit, 1);
        EXPECT_EQ(s.timezone, -plat::reg::currentStandardBias());
        EXPECT_EQ(s.userName, CString(L"--"));
        EXPECT_EQ(s.dragType, -1);
        EXPECT_EQ(s.mapId, 0);
        EXPECT_EQ(s.driver, CString(L"Driver 0"));
        EXPECT_EQ(s.desc, CString(L"Desc 0"));
        EXPECT_EQ(s.startTime, start);
        // This is the middle of the box checked below: (24.5 + 24.502) / 2 = 24.501, and likewise
        // 121.25 for longitude.
        EXPECT_NEAR(s.centerLat, 24.501, 1e-9);
        EXPECT_NEAR(s.centerLon, 121.25, 1e-9);
        EXPECT_EQ(s.minValidLapTime, 0);
        EXPECT_EQ(s.nHz, 10);
        // The header path is derived from the log's name and reported even though no .DAT file was
        // written here.
        EXPECT_EQ(narrow(m_headers[0]), m_readlog + "/" + std::to_string(c.deviceType) + ".DAT");

        // The record with no position is left out; ids count the kept points.
        CSessDb db(id, L"");
        ASSERT_EQ(db.countWayPoints(), 3);
        WayPoint_S pts[3];
        db.queryAllWayPoints(pts, 3);
        CGeoCalc geo;
        double distance = 0;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(pts[i].id, i + 1);
            EXPECT_EQ(std::string(pts[i].rcr), "T");
            // Each point carries the running total from the first point, not the length of its own
            // step.
            if (i > 0)
                distance += geo.ecefDistance(pts[i - 1].lat, pts[i - 1].lon, pts[i].lat, pts[i].lon);
            EXPECT_DOUBLE_EQ(pts[i].distance, distance);
        }
        EXPECT_EQ(pts[1].ms, 500);
        // The two steps are about 0.12 and 0.15, so the total is in kilometres; metres would give
        // roughly 270.
        EXPECT_GT(distance, 0.2);
        double box[4];
        db.getBoundary(&box[0], &box[1], &box[2], &box[3]);
        // The box comes back as highest latitude, lowest latitude, highest longitude, lowest
        // longitude.
        EXPECT_NEAR(box[0], 24.502, 1e-9);
        EXPECT_NEAR(box[1], 24.5, 1e-9);
        EXPECT_NEAR(box[2], 121.2505, 1e-9);
        EXPECT_NEAR(box[3], 121.2495, 1e-9);
        EXPECT_EQ(frequencyOf(narrow(db.getPath())), "10");
        // Still 1 on the fifth pass, so progress restarts with each import instead of adding up.
        EXPECT_EQ(m_context.progressIndex.load(), 1);
    }
}

TEST_F(LapTimerLogImportTest, The5200HeaderGivesRateAndMinimumLap)
{
    struct Case
    {
        int rate; // -1: no header file
        int nHz;
    };
    // A rate of 7 is not taken over and falls back to 10, the same as having no header. The
    // minimum lap time from that header is still used.
    const Case cases[] = {{25, 25}, {10, 10}, {7, 10}, {-1, 10}};
    int start = 1700000000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const CString log = writeLog(0, threePoints(start += 100));
        // Every case reuses file number 0, so the header left by the case before must go, or the
        // case without one would read it.
        std::filesystem::remove(m_readlog + "/0.DAT");
        if (c.rate >= 0)
            writeHeader(m_readlog + "/0.DAT", c.rate, 42);
        ASSERT_TRUE(run({log}, 2, 4));
        const int id = std::stoi(narrow(m_ids.at(0)));
        EXPECT_EQ(row(id).nHz, c.nHz);
        EXPECT_EQ(row(id).minValidLapTime, c.rate >= 0 ? 42 : 0);
        EXPECT_EQ(frequencyOf(sessionsDir() + "/sess_" + std::to_string(id) + ".db"), std::to_string(c.nHz));
    }
}

TEST_F(LapTimerLogImportTest, DuplicatesAreDroppedAndTheOutputsStayAligned)
{
    const std::vector<Rec> same = threePoints(1700000500);
    const CString a = writeLog(0, same);
    const CString b = writeLog(1, same);
    const CString c = writeLog(2, threePoints(1700000900));
    // The second log repeats the first one's start and centre, so it is matched against a session
    // stored earlier in this same run. It leaves no gap in the outputs: index 1 belongs to the
    // third log.
    ASSERT_TRUE(run({a, b, c}, 0, 2));
    EXPECT_EQ(m_duplicates, 1);
    ASSERT_EQ(m_ids.size(), 2u);
    ASSERT_EQ(m_headers.size(), 2u);
    EXPECT_EQ(narrow(m_headers[0]), m_readlog + "/0.DAT");
    EXPECT_EQ(narrow(m_headers[1]), m_readlog + "/2.DAT");
    EXPECT_EQ(row(std::stoi(narrow(m_ids[1]))).startTime, 1700000900);
    EXPECT_EQ(row(std::stoi(narrow(m_ids[1]))).driver, CString(L"Driver 2"));
    EXPECT_EQ(countSessions(), 2);
    // A dropped duplicate still counts as a processed file.
    EXPECT_EQ(m_context.progressIndex.load(), 3);
}

TEST_F(LapTimerLogImportTest, TheCentreDecidesOnlyWhenBothValuesAreSet)
{
    // A stored session at the same start time elsewhere: the log is a new session.
    SessList_S stored;
    stored.startTime = 1700001000;
    stored.centerLat = 10;
    stored.centerLon = 20;
    addSession(stored, {});
    // This log's centre is 24.501, 121.25, far from the stored 10, 20, so the equal start time is
    // not enough to make it a duplicate.
    ASSERT_TRUE(run({writeLog(0, threePoints(1700001000))}, 0, 1));
    EXPECT_EQ(m_ids.size(), 1u);
    EXPECT_EQ(m_duplicates, 0);

    // A log on the equator has a zero centre latitude: its start time alone decides.
    stored.startTime = 1700002000;
    addSession(stored, {});
    // The centre longitude is about 121.55 against the stored 20, yet the log is a duplicate. It
    // also shows that a zero latitude alone does not discard a record; both coordinates are zero
    // in the ones left out elsewhere.
    ASSERT_TRUE(run({writeLog(1, {{0, 121.5, 1700002000}, {0, 121.6, 1700002001}})}, 0, 1));
    EXPECT_EQ(m_ids.size(), 0u);
    EXPECT_EQ(m_duplicates, 1);
}

TEST_F(LapTimerLogImportTest, ALogWithoutAValidRecordIsCountedButNotStored)
{
    // Each record fails for its own reason: a zero time, a zero position, and a fix status of 9.
    std::vector<Rec> bad = {{24.5, 121.0, 0}, {0, 0, 1700003000}, {24.5, 121.0, 1700003001, 0, 9}};
    // The missing file is passed over in the same way: the import still succeeds and progress
    // reaches 2.
    ASSERT_TRUE(run({writeLog(0, bad), wide(m_readlog + "/missing.BIN")}, 0, 1));
    EXPECT_EQ(m_ids.size(), 0u);
    EXPECT_EQ(m_duplicates, 0);
    EXPECT_EQ(countSessions(), 0);
    EXPECT_EQ(m_context.progressIndex.load(), 2);
}

TEST_F(LapTimerLogImportTest, AFailedInsertStopsTheImportThereAndWritesNoPoints)
{
    // A session already stored, whose point file must stay untouched.
    const int other = addSession(SessList_S{}, {point(1, 1, 1)});
    sqlite3* db = nullptr;
    sqlite3_open((sessionsDir() + "/sessionList.db").c_str(), &db);
    // The trigger is saved in the database itself, so it outlives this connection and makes the
    // importer's own insert fail.
    sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON SessList BEGIN SELECT RAISE(ABORT, 'no'); END;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The logs after it would fare no better: the import stops at the first.
    EXPECT_FALSE(run({writeLog(0, threePoints(1700004000)), writeLog(1, threePoints(1700005000))}, 0, 1));
    EXPECT_TRUE(m_ids.empty());
    EXPECT_TRUE(m_headers.empty());
    EXPECT_EQ(CSessDb(other, L"").countWayPoints(), 1);
    EXPECT_EQ(countSessions(), 1);
    // Unlike a duplicate or an empty log, the file whose insert failed is not counted.
    EXPECT_EQ(m_context.progressIndex.load(), 0);
}

TEST_F(LapTimerLogImportTest, RefusesMissingInputsAndUnsupportedTypes)
{
    CLapTimerLogImport import(m_context);
    std::vector<CString> none;
    EXPECT_FALSE(import.readLog(&none, &none, &none, &m_ids, &m_headers, 0, 1, &m_duplicates));
    std::vector<CString> files = {writeLog(0, threePoints())};
    // A null driver list is refused, whereas the empty list passed further down is accepted.
    EXPECT_FALSE(import.readLog(&files, nullptr, &none, &m_ids, &m_headers, 0, 1, &m_duplicates));
    // Types 6 and 0 lie just outside the supported range of 1 to 5.
    EXPECT_FALSE(run(files, 0, 6));
    EXPECT_FALSE(run(files, 0, 0));
    EXPECT_EQ(countSessions(), 0);
    // Missing driver and description entries read as empty.
    std::vector<CString> oneDriver;
    ASSERT_TRUE(import.readLog(&files, &oneDriver, &oneDriver, &m_ids, &m_headers, 0, 1, &m_duplicates));
    EXPECT_EQ(row(std::stoi(narrow(m_ids.at(0)))).driver, CString());
}

TEST_F(LapTimerLogImportTest, TheReadLogFolderIsEmptiedAndRemoved)
{
    writeLog(0, threePoints());
    // With a log and a header both present, the folder has to be emptied before it can go.
    testenv::writeFile(m_readlog + "/0.DAT", "x");
    CLapTimerLogImport::removeReadLogFolder();
    EXPECT_FALSE(std::filesystem::exists(m_readlog));
    CLapTimerLogImport::removeReadLogFolder(); // nothing left: no failure
}
} // namespace
