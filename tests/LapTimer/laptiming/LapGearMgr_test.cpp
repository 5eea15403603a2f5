// The lap engine manager writing whole synthetic sessions into real analysis files in a temp
// workspace, read back through the store and the sqlite3 tool.

#include "LapGearMgr.h"

#include "LapTimer/laptiming/DragSession.h"
#include "LocalTrack.h"
#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using synth::condition;

std::string sqliteTool(const std::string& file, const std::string& command)
{
    const testenv::ProcessResult r = testenv::runProcess({"sqlite3", file, command});
    EXPECT_EQ(0, r.exitCode) << r.output;
    return r.output;
}

class LapGearMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
    }
    std::string file(int id) const { return m_workspace + "/sessions/sana_" + std::to_string(id) + ".db"; }
    std::string m_workspace;
};

// Five passes of a circuit at a constant 40 m/s with a start/finish line and three split gates.
struct Circuit
{
    synth::Track track{300.0, 400.0, 60.0};
    std::vector<Beacon_S> gates;
    std::vector<GpsLogPoint_S> samples;
    Circuit()
    {
        gates.push_back(track.gate(0, 50.0));
        for (int k = 1; k <= 3; ++k)
        {
            gates.push_back(track.gate(3, track.straightStart(k) + 100.0));
        }
        synth::Motion m(0.0, 40.0);
        m.holdOver(5 * track.length());
        samples = synth::sampleSession(track, m, 25);
    }
};

LocalTrack_S localTrack()
{
    LocalTrack_S t;
    t.mapId = 321;
    t.trackType = 1;
    t.sName = L"Ring d'Or";
    t.type = L"CT";
    t.updateDate = -5;
    return t;
}

// Flat out to 216 km/h and back to a stop, twice.
std::vector<GpsLogPoint_S> dragSession(int runs = 2)
{
    synth::Motion m(0.0, 0.0);
    for (int i = 0; i < runs; ++i)
    {
        m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0);
    }
    m.hold(3.0);
    return synth::sampleSession(synth::dragStrip(), m, 25);
}

std::vector<SplitRecord_S> g_hostSplits;
void hostSplit(SplitRecord_S s, CLapGearMgr*)
{
    g_hostSplits.push_back(s);
}
} // namespace

TEST_F(LapGearMgrTest, CircuitSessionIntoItsAnalysisFile)
{
    const Circuit c;
    {
        CLapGearMgr mgr(7, 0, 0);
        const LocalTrack_S track = localTrack();
        mgr.setupCircuit(&track, c.gates.data(), static_cast<int>(c.gates.size()), 5);
        ASSERT_NE(nullptr, mgr.getCircuitGear());
        for (const GpsLogPoint_S& p : c.samples)
        {
            mgr.feed(&p);
        }
        ASSERT_TRUE(mgr.finish());
        EXPECT_EQ(4, mgr.getLapCount());
        double best = 0.0;
        EXPECT_GE(mgr.getBestLap(&best), 1);
        EXPECT_NEAR(c.track.length() / 40.0, best, 0.001);
        EXPECT_NEAR(4 * c.track.length() / 40.0, mgr.getTotalDuration(), 0.004);
        // Distances are measured on the ellipsoid, the synthetic track is laid on a sphere.
        EXPECT_NEAR(4 * c.track.length() / 1000.0, mgr.getTotalDistance(), 0.02);
    }
    const std::string f = file(7);
    EXPECT_EQ("version|1.0\nC/B_bOfficial|1\nC/B_id|321\nC/B_name|Ring d'Or\nC/B_uDate|0\nRaceType|Circuit\n"
              "C/B_type|CT\nLapGearVer|1693288270\n",
              sqliteTool(f, "SELECT name, value FROM info;"));
    EXPECT_EQ("4\n", sqliteTool(f, "SELECT COUNT(*) FROM beacon;"));
    // Four laps of four sectors and splits each; the fifth, unfinished lap left nothing.
    EXPECT_EQ("1|4|4\n2|4|4\n3|4|4\n4|4|4\n",
              sqliteTool(f, "SELECT lap.id, (SELECT COUNT(*) FROM sector WHERE lap_id=lap.id), "
                            "(SELECT COUNT(*) FROM split WHERE lap_id=lap.id) FROM lap ORDER BY id;"));
    EXPECT_EQ("0\n", sqliteTool(f, "SELECT COUNT(*) FROM split WHERE lap_id NOT IN (SELECT id FROM lap);"));
    EXPECT_EQ("0\n", sqliteTool(f, "SELECT COUNT(*) FROM sector WHERE lap_id NOT IN (SELECT id FROM lap);"));
}

TEST_F(LapGearMgrTest, CircuitEdgeCases)
{
    // Laps of about 7 s on a small track: a minimum of 5 s reaches the engine as 10 s, so every
    // lap fails; the best lap is then none while the fastest by speed is still found.
    synth::Track small(100.0, 100.0, 20.0);
    std::vector<Beacon_S> gates = {small.gate(0, 20.0)};
    synth::Motion m(0.0, 75.0);
    m.holdOver(4 * small.length());
    {
        CLapGearMgr mgr(8, 1, 0);
        const LocalTrack_S track = localTrack();
        mgr.setupCircuit(&track, gates.data(), 1, 5);
        for (const GpsLogPoint_S& p : synth::sampleSession(small, m, 25))
        {
            mgr.feed(&p);
        }
        ASSERT_TRUE(mgr.finish());
        ASSERT_EQ(3, mgr.getLapCount());
        double duration = -1.0, speed = 0.0;
        EXPECT_EQ(0, mgr.getBestLap(&duration));
        EXPECT_EQ(0.0, duration);
        EXPECT_GE(mgr.getMaxSpeedLap(&speed), 1);
        EXPECT_NEAR(75.0 * 3.6, speed, 1e-6);
        EXPECT_EQ(0.0, mgr.getTotalDuration());
    }
    // No beacons: no engine, no lap; a drag set-up on a circuit session does nothing either.
    CLapGearMgr none(9, 0, 0);
    const LocalTrack_S track = localTrack();
    none.setupCircuit(&track, nullptr, 0, 60);
    none.setupCircuit(&track, gates.data(), 0, 60);
    const DragCondition_S q = condition(3, 0, 0, 0);
    none.setupDrag(&q, 1, 1);
    EXPECT_EQ(nullptr, none.getCircuitGear());
    EXPECT_EQ(nullptr, none.getDragGear(0));
    EXPECT_EQ(0, none.getLapCount());
    // A circuit set-up on a drag session does nothing.
    CLapGearMgr drag(10, CLapGearMgr::kRaceTypeDrag, 0);
    drag.setupCircuit(&track, gates.data(), 1, 60);
    EXPECT_EQ(nullptr, drag.getCircuitGear());
}

TEST_F(LapGearMgrTest, SplitsOnlyHostWithoutDatabase)
{
    const Circuit c;
    g_hostSplits.clear();
    CLapGearMgr mgr;
    mgr.init(hostSplit);
    mgr.setupCircuitNoDb(c.gates.data(), static_cast<int>(c.gates.size()));
    for (const GpsLogPoint_S& p : c.samples)
    {
        mgr.feed(&p);
    }
    EXPECT_TRUE(mgr.finish());
    EXPECT_EQ(5u * 4u - 1u, g_hostSplits.size()); // the unfinished lap's splits were already sent
    EXPECT_EQ(0, mgr.getLapCount());
    const DragCondition_S q = condition(3, 0, 0, 0);
    mgr.setupDrag(&q, 1, 1);
    EXPECT_EQ(nullptr, mgr.getDragGear(0));
}

TEST_F(LapGearMgrTest, QuarterMileSessionWithChristmasTree)
{
    const std::vector<GpsLogPoint_S> samples = dragSession(2);
    {
        CLapGearMgr mgr(20, CLapGearMgr::kRaceTypeDrag, 0);
        DragCondition_S q = condition(3, 1, 0, 0, 0, "1/4 mile (1320 ft)");
        mgr.setupDrag(&q, 1, 4);
        ASSERT_NE(nullptr, mgr.getDragGear(0));
        EXPECT_EQ(9, mgr.getDragGear(0)->getDeviceKind());
        for (const GpsLogPoint_S& p : samples)
        {
            mgr.feed(&p);
        }
        ASSERT_TRUE(mgr.finish());
        EXPECT_EQ(2, mgr.getLapCount());
    }
    const std::string f = file(20);
    EXPECT_EQ("C/B_bOfficial|0\nC/B_id|0\nC/B_name|1/4 mile (1320 ft)\nC/B_uDate|0\nRaceType|Drag\n"
              "C/B_type|Distance\n",
              sqliteTool(f, "SELECT name, value FROM info WHERE name LIKE 'C/B%' OR name='RaceType';"));
    EXPECT_EQ("1/4 mile (1320 ft)|3|1|0|0.0|0.0|0.0\n", sqliteTool(f, "SELECT * FROM condition;"));
    EXPECT_EQ("1|5\n2|5\n",
              sqliteTool(f, "SELECT lap_id, COUNT(*) FROM christmasTreeSplit GROUP BY lap_id;"));
    EXPECT_EQ("1|14\n2|14\n", sqliteTool(f, "SELECT lap_id, COUNT(*) FROM split GROUP BY lap_id;"));
    CSessAnaDb db(20, 0);
    SplitRecord_S tree[10];
    ASSERT_EQ(10, db.queryChristmasTreeSplits(tree, 10));
    EXPECT_NEAR(1320.0 / 3.2808399 / 1000.0, tree[4].distance, 1e-12);
    LapRecord_S laps[2];
    ASSERT_EQ(2, db.queryAllLaps(laps, 2));
    EXPECT_NEAR(laps[0].duration, laps[1].duration, 1e-4); // the same run twice
    EXPECT_NEAR(0.402336, laps[0].distance, 1e-12);
}

TEST_F(LapGearMgrTest, SeveralConditionsFillTheirOwnTables)
{
    const std::vector<GpsLogPoint_S> samples = dragSession(2);
    const DragCondition_S conds[6] = {
        condition(0, 0, 0.0, 100.0, 0, "0-100 km/h"),  condition(3, 1, 0, 0, 0, "1/4 mile"),
        condition(0, 1, 0.0, 96.56064, 0, "0-60 mph"), condition(1, 0, 0.0, 200.0, 0, "200 m"),
        condition(1, 0, 0.0, 100.0, 0, "100 m"),       condition(1, 0, 0.0, 50.0, 0, "50 m")};
    {
        CLapGearMgr mgr(21, CLapGearMgr::kRaceTypeDrag, 0);
        mgr.setupDrag(conds, 6, 5); // six asked, four used
        EXPECT_EQ(4, mgr.getDragCount());
        EXPECT_EQ(2, mgr.getDragGear(3)->getDeviceKind());
        for (const GpsLogPoint_S& p : samples)
        {
            mgr.feed(&p);
        }
        ASSERT_TRUE(mgr.finish()); // the quarter mile's tree points find no table and are not written
    }
    const std::string f = file(21);
    EXPECT_EQ("", sqliteTool(f, "SELECT name FROM sqlite_master WHERE name='christmasTreeSplit';"));
    EXPECT_EQ("4\n", sqliteTool(f, "SELECT COUNT(*) FROM condition;"));
    EXPECT_EQ("Speed\n", sqliteTool(f, "SELECT value FROM info WHERE name='C/B_type';"));
    for (const char* table : {"lap", "lap1", "lap2", "lap3"})
    {
        EXPECT_EQ("1\n2\n", sqliteTool(f, std::string("SELECT id FROM ") + table + " ORDER BY id;")) << table;
    }
    // The same launches: every condition's run starts on the same sample.
    EXPECT_EQ("1\n",
              sqliteTool(f, "SELECT COUNT(DISTINCT start_wp) FROM (SELECT start_wp FROM lap WHERE id=1 "
                            "UNION ALL SELECT start_wp FROM lap1 WHERE id=1 UNION ALL SELECT start_wp FROM "
                            "lap2 WHERE id=1 UNION ALL SELECT start_wp FROM lap3 WHERE id=1);"));
    CSessAnaDb db(21, 0);
    EXPECT_EQ(14, db.countDragSplits(1)); // quarter mile in 100 ft points
    EXPECT_EQ(6, db.countDragSplits(2));  // 0-60 mph in 10 mph points
    EXPECT_EQ(20, db.countDragSplits(3)); // 200 m in 10 m points
    LapRecord_S q[2];
    ASSERT_EQ(2, db.queryDragLaps(1, q, 2));
    EXPECT_NEAR(0.402336, q[0].distance, 1e-12);
}

TEST_F(LapGearMgrTest, AbandonedAndCutOffRunsLeaveNoRows)
{
    // A launch given up at 30 km/h, one full 0-100 run, and a last launch cut off at 70 km/h.
    synth::Motion m(0.0, 0.0);
    m.hold(2.0).accel(3.0, 2.8).accel(-4.2, 2.0).hold(3.0);
    m.accel(4.0, 8.0).accel(-4.0, 8.0).hold(3.0);
    m.accel(4.0, 4.86).hold(0.5);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(synth::dragStrip(), m, 10);
    {
        CLapGearMgr mgr(22, CLapGearMgr::kRaceTypeDrag, 0);
        const DragCondition_S conds[2] = {condition(0, 0, 0.0, 100.0), condition(1, 0, 0.0, 100.0)};
        mgr.setupDrag(conds, 2, 1);
        for (const GpsLogPoint_S& p : samples)
        {
            mgr.feed(&p);
        }
        ASSERT_TRUE(mgr.finish());
    }
    const std::string f = file(22);
    EXPECT_EQ("1\n", sqliteTool(f, "SELECT id FROM lap;"));
    EXPECT_EQ("1\n", sqliteTool(f, "SELECT id FROM lap1;"));
    EXPECT_EQ("1|10\n", sqliteTool(f, "SELECT lap_id, COUNT(*) FROM split GROUP BY lap_id;"));
    EXPECT_EQ("1|10\n", sqliteTool(f, "SELECT lap_id, COUNT(*) FROM sector GROUP BY lap_id;"));
    EXPECT_EQ("1|10\n", sqliteTool(f, "SELECT lap_id, COUNT(*) FROM split1 GROUP BY lap_id;"));
    // The kept run is the full one, timed from its launch at 1 km/h.
    EXPECT_EQ("1\n", sqliteTool(f, "SELECT abs(duration - 99/3.6/4) < 1e-4 FROM lap;"));
}

TEST_F(LapGearMgrTest, FailedWriteRollsTheWholeRunBack)
{
    const std::vector<GpsLogPoint_S> samples = dragSession(1);
    const std::string path = testenv::makeTempDir("upload") + "/upload_sana_23.db";
    {
        CLapGearMgr mgr(CString(plat::utf8ToWide(path)), CLapGearMgr::kRaceTypeDrag);
        const DragCondition_S c = condition(0, 0, 0.0, 100.0);
        mgr.setupDrag(&c, 1, 1);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            mgr.feed(&samples[i]);
            if (i == samples.size() / 2)
            {
                // A row the file cannot take (a single-condition session has no lap3).
                EXPECT_FALSE(mgr.getDatabase()->insertLap(LapRecord_S{}, 3));
            }
        }
        EXPECT_FALSE(mgr.finish());
    }
    EXPECT_EQ("0|0|0|0\n",
              sqliteTool(path, "SELECT (SELECT COUNT(*) FROM lap), (SELECT COUNT(*) FROM split), "
                               "(SELECT COUNT(*) FROM condition), (SELECT COUNT(*) FROM info "
                               "WHERE name <> 'version');"));
}

TEST_F(LapGearMgrTest, DeviceKindByLoggerModel)
{
    const int kinds[8][2] = {{1, 3}, {2, 5}, {3, 6}, {4, 9}, {6, 8}, {5, 2}, {0, 2}, {7, 2}};
    for (const auto& k : kinds)
    {
        EXPECT_EQ(k[1], CLapGearMgr::deviceKindOfModel(k[0])) << k[0];
    }
}
