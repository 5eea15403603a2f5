// Every road into a session's analysis met with a damaged file: the point store, the analysis
// store or the track's gate file cut, filled with junk, emptied or gone. The road refuses that
// session alone, says which file in the display language, leaves the file byte for byte (or
// absent), and the other sessions are analysed as before.

#include "BatchReanalysis.h"
#include "BeaconLines.h"
#include "ConditionDb.h"
#include "DesktopOpen.h"
#include "LapAnalysisData.h"
#include "LapAnalysisTextExport.h"
#include "SessionExport.h"
#include "LangString.h"
#include "SessAnaDb.h"
#include "SessSummary.h"
#include "SessionReanalysis.h"
#include "SessionsFixture.h"
#include "TrackAssignment.h"

#include "support/DisplayLanguage.h"
#include "support/FakeGuiServices.h"

#include <filesystem>
#include <functional>
#include <optional>

using namespace sessionstest;

namespace
{
namespace fs = std::filesystem;

enum class File_E
{
    kPoints,
    kAnalysis,
    kGates,
};

struct Damage_S
{
    const char* name;
    File_E file;
    // Turns the whole file's bytes into the damaged ones; nullopt: the file is removed.
    std::function<std::optional<std::string>(const std::string&)> damage;
    // The text the user is shown; 0: no damage to speak of, the road analyses the session.
    int text;
};

std::optional<std::string> cutInHalf(const std::string& b)
{
    return b.substr(0, b.size() / 2);
}
std::optional<std::string> junkAtStart(const std::string& b)
{
    std::string out = b;
    out.replace(0, std::min<size_t>(100, out.size()), std::string(std::min<size_t>(100, out.size()), '#'));
    return out;
}
std::optional<std::string> emptied(const std::string&)
{
    return std::string();
}
std::optional<std::string> removed(const std::string&)
{
    return std::nullopt;
}
// The gate file is UTF-16 with a mark: a cut is counted in bytes.
std::optional<std::string> cutInsideANumber(const std::string& b)
{
    // "0, 48.0002000000, 10.9990000000, 48.0002000000, 11" of the first gate line.
    return b.substr(0, 2 + 2 * 50);
}
std::optional<std::string> cutAt128(const std::string& b)
{
    return b.substr(0, 128);
}
std::optional<std::string> junkGates(const std::string&)
{
    return std::string("\x01\x02 not a gate \xff\xfe\r\n#### 12, north, south\r\n");
}

const Damage_S kDamages[] = {
    {"points cut in half", File_E::kPoints, cutInHalf, 2481},
    {"points with junk at the start", File_E::kPoints, junkAtStart, 2481},
    {"points empty", File_E::kPoints, emptied, 2487},
    {"points missing", File_E::kPoints, removed, 2487},
    {"analysis cut in half", File_E::kAnalysis, cutInHalf, 2482},
    {"analysis with junk at the start", File_E::kAnalysis, junkAtStart, 2482},
    // Only what an analysis writes: the next one makes it again.
    {"analysis empty", File_E::kAnalysis, emptied, 0},
    {"analysis missing", File_E::kAnalysis, removed, 0},
    {"gates cut inside a number", File_E::kGates, cutInsideANumber, 2483},
    {"gates cut at 128 bytes", File_E::kGates, cutAt128, 2483},
    {"gates junk", File_E::kGates, junkGates, 2483},
};

// The roads a session's analysis is reached by, each as the core is called by its windows.
enum class Road_E
{
    kReanalysis,  // Change Track, a gate edit, Import track, Delete all beacons, the list's menu
    kImported,    // an import's analysis of what it stored
    kBatch,       // the batch over the sessions of a track
    kComparison,  // the current session compared with the damaged one
    // The exports, each of the damaged session and a whole one into one file.
    kGpx,
    kNmea,
    kKml,
    kCsv,
    kVbo,
    kPackage,
    kReport, // the lap analysis page's text export of the damaged session
    kViewer, // the damaged session shown in the desktop's map viewer
};
bool isExport(Road_E road)
{
    return road >= Road_E::kGpx;
}
// The exports that read the analysis store too.
bool readsAnalysis(Road_E road)
{
    return !isExport(road) || road == Road_E::kCsv || road == Road_E::kPackage || road == Road_E::kReport;
}
const struct
{
    const char* name;
    Road_E road;
} kRoads[] = {
    {"re-analysis", Road_E::kReanalysis},
    {"imported session", Road_E::kImported},
    {"batch", Road_E::kBatch},
    {"comparison", Road_E::kComparison},
    {"GPX export", Road_E::kGpx},
    {"NMEA export", Road_E::kNmea},
    {"KML export", Road_E::kKml},
    {"CSV export", Road_E::kCsv},
    {"VBO export", Road_E::kVbo},
    {"package export", Road_E::kPackage},
    {"lap analysis export", Road_E::kReport},
    {"map viewer", Road_E::kViewer},
};

class DamagedSessionRoads : public SessionsTest
{
protected:
    void SetUp() override { fresh(); }
    // A new workspace, data folder and analysis, as at a start.
    void fresh()
    {
        m_reanalysis.reset();
        m_assignment.reset();
        m_ids.clear();
        SessionsTest::SetUp();
        m_env = testenv::makeTempDir("env");
        CConditionDb::getInstance()->reRoot(wide(m_env));
        testenv::testGuiServices().reset();
    }
    void TearDown() override
    {
        testenv::testGuiServices().reset();
        SessionsTest::TearDown();
    }

    // Three sessions north over the start line of one user track, each analysed once.
    void addSessions()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*North";
        m_trackId = addTrack(t, {formatGateLine(0, 48.0002, 10.999, 48.0002, 11.001, 0.0),
                                 formatGateLine(3, 48.0004, 10.999, 48.0004, 11.001, 0.0)});
        for (int i = 0; i < 3; ++i)
        {
            SessList_S s;
            s.raceType = RACE_SPRINT;
            s.sName = L"*North";
            m_ids.push_back(addSession(s, northPath(48.0, 48.0006 + i * 0.0001, 11.0, 5)));
        }
        for (int id : m_ids)
            reanalysis().reCalculateSession(id, false);
        ASSERT_TRUE(testenv::testGuiServices().messages().empty());
    }

    std::string pathOf(File_E file, int id) const
    {
        switch (file)
        {
        case File_E::kPoints:
            return sessionsDir() + "/sess_" + std::to_string(id) + ".db";
        case File_E::kAnalysis:
            return sessionsDir() + "/sana_" + std::to_string(id) + ".db";
        case File_E::kGates:
            break;
        }
        return bcnsFile(m_trackId);
    }

    CSessionReanalysis& reanalysis()
    {
        if (!m_reanalysis)
        {
            m_files = CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                        CSessListDb::getInstance());
            m_assignment = std::make_unique<CTrackAssignment>(m_files, m_current);
            m_reanalysis = std::make_unique<CSessionReanalysis>(*m_assignment, m_files);
        }
        return *m_reanalysis;
    }

    // Where an export writes.
    std::string target() const { return m_env + "/exported"; }

    // An export of the damaged session (first, as the VBO export takes only the first) and the
    // last one: what it says goes where a window's message would.
    void exportBoth(Road_E road, int damaged)
    {
        const std::vector<CString> ids = {CString(std::to_wstring(damaged)), CString(std::to_wstring(m_ids[2]))};
        const CString path = wide(target());
        ExportResult_S result;
        if (road == Road_E::kReport)
        {
            SessList_S session = row(damaged);
            CLapAnalysisData model(&session, damaged, 0);
            result = exportLapAnalysisText(model, path);
        }
        else
        {
            ExportRequest_S request;
            request.format = road == Road_E::kGpx    ? EXPORT_FMT_GPX
                             : road == Road_E::kNmea ? EXPORT_FMT_NMEA
                             : road == Road_E::kKml  ? EXPORT_FMT_KML
                             : road == Road_E::kCsv  ? EXPORT_FMT_CSV
                             : road == Road_E::kVbo  ? EXPORT_FMT_VBO
                                                     : EXPORT_FMT_LQZX;
            request.path = path;
            request.sessionIds = ids;
            result = runSessionExport(request);
        }
        if (result.status == EXPORT_FAILED)
        {
            testenv::testGuiServices().messageBox(result.error, kGuiMessageError);
            EXPECT_FALSE(fs::exists(target())) << "a refused export writes nothing";
        }
    }

    // Walks the road for the damaged session and the last one; gatesDamaged: the last one
    // shares the damaged gate file.
    void walk(Road_E road, int damaged, bool gatesDamaged, bool damagedRefused)
    {
        if (road == Road_E::kViewer)
        {
            EXPECT_EQ(writeSessionKmlForViewer(damaged, nullptr).IsEmpty(), damagedRefused);
            return;
        }
        if (isExport(road))
        {
            exportBoth(road, damaged);
            return;
        }
        switch (road)
        {
        case Road_E::kReanalysis:
            reanalysis().reCalculateSession(damaged, false);
            reanalysis().reCalculateSession(m_ids[2], false);
            break;
        case Road_E::kImported:
            EXPECT_EQ(reanalysis().analyseImportedSession(damaged), !damagedRefused);
            EXPECT_EQ(reanalysis().analyseImportedSession(m_ids[2]), !gatesDamaged);
            break;
        case Road_E::kBatch: {
            SessList_S current = row(m_ids[0]);
            CFrameDisableCount disable;
            CBatchReanalysis batch(reanalysis(), reanalysis().batchBeacons(), *m_assignment, disable);
            ASSERT_TRUE(batch.start(&current));
            batch.wait();
            break;
        }
        case Road_E::kComparison: {
            const SessList_S current = row(m_ids[0]);
            const SessList_S other = row(damaged);
            reanalysis().analyseCompareSession(true, &current, &other);
            break;
        }
        default:
            break;
        }
    }

    std::string m_env;
    int m_trackId = 0;
    std::vector<int> m_ids;
    CTrackBeaconFiles m_files{CString(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                              CSessListDb::getInstance()};
    CCurrentBeaconSet m_current;
    std::unique_ptr<CTrackAssignment> m_assignment;
    std::unique_ptr<CSessionReanalysis> m_reanalysis;
};

TEST_F(DamagedSessionRoads, EveryRoadRefusesTheDamagedSessionAloneAndSaysWhichFile)
{
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    for (const auto& road : kRoads)
    {
        for (const Damage_S& d : kDamages)
        {
            // The comparison reads only the other session's points, the exports never a gate.
            if (road.road == Road_E::kComparison && d.file != File_E::kPoints)
                continue;
            if (isExport(road.road) && (d.file == File_E::kGates || (d.file == File_E::kAnalysis && !readsAnalysis(road.road))))
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + d.name);
            fresh();
            addSessions();
            if (HasFatalFailure())
                return;
            const int damaged = m_ids[1];
            const std::string file = pathOf(d.file, damaged);
            const std::optional<std::string> bytes = d.damage(testenv::readAll(file));
            if (bytes)
                testenv::writeFile(file, *bytes);
            else
                fs::remove(file);
            const SessList_S before = row(damaged);
            const std::string otherAnalysis = pathOf(File_E::kAnalysis, m_ids[2]);
            const auto otherStamp = fs::last_write_time(otherAnalysis);
            // A whole new second for the other session's analysis to show it was written anew.
            fs::last_write_time(otherAnalysis, otherStamp - std::chrono::seconds(10));

            const bool gatesDamaged = d.file == File_E::kGates;
            walk(road.road, damaged, gatesDamaged, d.text != 0);

            const std::vector<CString> said = testenv::testGuiServices().messages();
            // A batch over a track whose gates cannot be read does not start: the analysis of
            // the current session that set it off has said the gate file already.
            const bool told = d.text != 0 && !(gatesDamaged && road.road == Road_E::kBatch);
            if (d.text != 0)
            {
                ASSERT_EQ(!said.empty(), told) << "the user is told";
            }
            if (told)
            {
                CString format;
                loadLangString(d.text, format);
                const std::wstring lead = format.str().substr(0, format.str().find(L'%'));
                EXPECT_EQ(said[0].str().substr(0, lead.size()), lead) << plat::wideToUtf8(said[0].str());
                EXPECT_NE(said[0].str().find(plat::utf8ToWide(file)), std::wstring::npos)
                    << plat::wideToUtf8(said[0].str());
            }
            if (d.text != 0)
            {
                if (bytes)
                    EXPECT_EQ(testenv::readAll(file), *bytes) << "left byte for byte";
                else
                    EXPECT_FALSE(fs::exists(file)) << "never made anew";
                EXPECT_EQ(row(damaged).laps, before.laps);
                EXPECT_EQ(row(damaged).duration, before.duration);
            }
            else
            {
                EXPECT_TRUE(said.empty()) << plat::wideToUtf8(said[0].str());
            }
            // The gate file is the track's: every session of it is refused alike.
            if (d.file != File_E::kGates && road.road != Road_E::kComparison && !isExport(road.road))
            {
                EXPECT_GT(fs::last_write_time(otherAnalysis), otherStamp - std::chrono::seconds(10))
                    << "the other session is analysed as before";
            }
            EXPECT_TRUE(fs::exists(pathOf(File_E::kPoints, m_ids[0])));
            TearDown();
        }
    }
}

// An analysis store gone from a session that had laps is made again from the points, and the
// user is told what it cannot bring back; the import that stores a session makes it unasked.
TEST_F(DamagedSessionRoads, AnAnalysisGoneFromAnAnalysedSessionIsMadeAgainAndSaid)
{
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    addSessions();
    if (HasFatalFailure())
        return;
    for (const bool emptied : {false, true})
    {
        SCOPED_TRACE(emptied ? "emptied" : "removed");
        SessSummary_S analysed;
        analysed.laps = 2;
        for (int id : {m_ids[1], m_ids[2]})
        {
            ASSERT_TRUE(sessions()->updateSessionSummary(id, analysed));
            const std::string file = pathOf(File_E::kAnalysis, id);
            if (emptied)
                testenv::writeFile(file, "");
            else
                fs::remove(file);
        }
        testenv::testGuiServices().reset();
        reanalysis().reCalculateSession(m_ids[1], false);
        ASSERT_EQ(testenv::testGuiServices().messages().size(), 1u);
        CString format;
        loadLangString(2497, format);
        const CString said = testenv::testGuiServices().messages()[0];
        EXPECT_EQ(said.str().substr(0, format.str().find(L'%')), format.str().substr(0, format.str().find(L'%')))
            << plat::wideToUtf8(said.str());
        EXPECT_NE(said.str().find(plat::utf8ToWide(pathOf(File_E::kAnalysis, m_ids[1]))), std::wstring::npos);
        EXPECT_GT(fs::file_size(pathOf(File_E::kAnalysis, m_ids[1])), 0u) << "made again";

        testenv::testGuiServices().reset();
        EXPECT_TRUE(reanalysis().analyseImportedSession(m_ids[2]));
        EXPECT_TRUE(testenv::testGuiServices().messages().empty());
    }
}

// The store's open for a listed session never makes the file: a missing or emptied point store
// stays so through every read and write.
TEST_F(DamagedSessionRoads, AListedSessionsPointStoreIsNeverMadeAnew)
{
    addSessions();
    const std::string file = pathOf(File_E::kPoints, m_ids[1]);
    fs::remove(file);
    CSessDb store(m_ids[1]);
    EXPECT_EQ(store.countWayPoints(), 0);
    const WayPoint_S p = point(1, 48.0, 11.0);
    EXPECT_FALSE(store.insertWayPoints(&p, 1));
    EXPECT_FALSE(store.setFrequency(10));
    EXPECT_FALSE(fs::exists(file));

    testenv::writeFile(file, "");
    EXPECT_FALSE(CSessDb(m_ids[1]).replaceAllWayPoints(&p, 1));
    EXPECT_EQ(testenv::readAll(file), "");
}
} // namespace
