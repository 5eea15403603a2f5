// The lap-analysis text over models built from analysis files written through the real stores.

#include "ExportFixture.h"

#include "LapAnalysisData.h"
#include "LapAnalysisTextExport.h"
#include "UnitSetting.h"

#include "support/DisplayLanguage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

using namespace exporttest;

namespace
{
// Duration is in seconds, distance in km and speeds in km/h. A lap with failed set is printed as
// "(Ignored)".
LapRecord_S lap(int id, double duration, double km, double maxSpd, double minSpd, double avgSpd,
                int failed = 0)
{
    LapRecord_S l{};
    l.id = id;
    l.duration = duration;
    l.distance = km;
    l.MaxSpd = maxSpd;
    l.MinSpd = minSpd;
    l.AvgSpd = avgSpd;
    l.bFailed = failed;
    return l;
}

// Here id is the split's number within its lap, counted from 1. The duration runs from the start
// of the lap, not from the previous split: lap 1 of the circuit has 31.0 and 61.5, so its second
// sector took 30.5 s.
SplitRecord_S split(int id, int lapId, double duration, double maxSpd = 0, double km = 0, double minSpd = 0)
{
    SplitRecord_S s{};
    s.id = id;
    s.lap_id = lapId;
    s.duration = duration;
    s.MaxSpd = maxSpd;
    s.MinSpd = minSpd;
    s.distance = km;
    return s;
}

DragCondition_S condition(int type, int unit, double v1, const char* name)
{
    DragCondition_S c{};
    c.type = type;
    c.unit = unit;
    // The struct was zeroed and one byte is held back, so a name that is too long is cut but still
    // ends in a null.
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.v1 = v1;
    return c;
}

// The file's bytes as a spreadsheet on a system of that code page reads them (iconv); empty when
// a byte sequence is not the code page's.
std::wstring decoded(const std::string& bytes, const char* codePage)
{
    iconv_t cd = iconv_open("WCHAR_T", codePage);
    // iconv_open reports a code page it does not know with -1, not with null.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in(bytes);
    // Each character takes at least one byte in these code pages, so one wide character per input
    // byte is room enough.
    std::wstring out(in.size() + 1, L'\0');
    char* from = in.data();
    size_t left = in.size();
    char* to = reinterpret_cast<char*>(out.data());
    size_t room = out.size() * sizeof(wchar_t);
    // iconv also gives -1 for an invalid or cut-off sequence, and that is how bytes of the wrong
    // code page are noticed.
    const bool ok = iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return {};
    // room is now the number of unused bytes. For three input bytes that make two characters, with
    // a four-byte wchar_t, 8 of 16 bytes are left, so the size becomes 4 - 2 = 2.
    out.resize(out.size() - room / sizeof(wchar_t));
    return out;
}

class LapAnalysisTextTest : public ExportTest
{
protected:
    void TearDown() override
    {
        // The unit setting is shared by the process; without this reset the imperial test would
        // change the output of later ones.
        getUnitSetting()->m_nDistanceUnit = 0;
        ExportTest::TearDown();
    }

    // The totals agree with addCircuitRows: 2.0 + 2.0 + 2.1 km make 6.1, the lap times add up to
    // 211.75 s or 0:03:31, and lap 2 is the best with 60 s.
    static SessList_S circuitRow()
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.sName = L"Ring";
        s.startTime = 1700000000;
        s.laps = 3;
        s.bestLapNo = 2;
        s.strBestLapTime = L"01:00.000";
        s.strTotalTime = L"0:03:31";
        s.distance = 6.1;
        return s;
    }
    // Three laps of two splits: lap 2 the best, lap 3 ignored and its first gate missed.
    static void addCircuitRows(int id, int variant = 0)
    {
        // Variant 0 is the session's own analysis. With another session's id the same rows become
        // the data of the comparison with that session.
        CSessAnaDb ana(id, variant);
        ASSERT_TRUE(ana.insertLap(lap(1, 61.5, 2.0, 150, 50, 100), 0));
        ASSERT_TRUE(ana.insertLap(lap(2, 60.0, 2.0, 155.5, 55, 105), 0));
        ASSERT_TRUE(ana.insertLap(lap(3, 90.25, 2.1, 120, 0, 80, 1), 0));
        // A split time of 0, as in lap 3, stands for a gate that was missed and is printed as
        // dashes.
        for (const SplitRecord_S& s : {split(1, 1, 31.0, 140), split(2, 1, 61.5, 150), split(1, 2, 29.0, 145),
                                       split(2, 2, 60.0, 151), split(1, 3, 0, 0), split(2, 3, 90.25, 100)})
            ASSERT_TRUE(ana.insertSplit(s, 0));
    }
    // A stored session read back, as the work area holds it.
    static SessList_S stored(SessList_S row)
    {
        const int id = addSession(row, {});
        SessList_S s;
        // Reading the row back fills in what circuitRow leaves open, such as the id under which
        // the analysis rows are then stored.
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }
    // Returns the raw bytes of the file, which are in the code page of the display language, so
    // they can be compared with a golden or decoded.
    std::string exportText(const CLapAnalysisData& data)
    {
        const std::string path = outFile("lap.csv");
        EXPECT_TRUE(exportLapAnalysisText(data, wide(path)).written());
        return testenv::readAll(path);
    }
};

TEST_F(LapAnalysisTextTest, CircuitSessionMatchesGolden)
{
    SessList_S s = stored(circuitRow());
    addCircuitRows(s.id);
    CLapAnalysisData data(&s, 0, 0);
    EXPECT_EQ(exportText(data), golden("circuit.txt"));
}

// Runs once with the other session as first comparison and once as second; the slot decides
// whether its rows are marked C1 or C2. The rows themselves are the circuit's own, stored again
// under the other session's id.
TEST_F(LapAnalysisTextTest, ComparisonRowsFollowTheSessionsAndDropTheBestLines)
{
    SessList_S other = circuitRow();
    other.userName = L"Bob";
    const int otherId = addSession(other, {});
    for (int slot = 1; slot <= 2; ++slot)
    {
        SCOPED_TRACE(slot);
        SessList_S row = circuitRow();
        (slot == 1 ? row.comp1 : row.comp2) = otherId;
        SessList_S s = stored(row);
        addCircuitRows(s.id);
        addCircuitRows(s.id, otherId);
        CSessListDb* store = CSessListDb::getInstance();
        store->setCurSession(s.id);
        CompareSessInfo_S info;
        info.sessId = otherId;
        // Calls lap 1 the comparison's best, so "BEST" stands at a different lap than in the
        // session itself, where it is lap 2.
        info.laps = 3;
        info.bestLapNo = 1;
        store->setCompareInfo(&s, &info);
        CLapAnalysisData data(&s, 0, 0);
        const std::string text = exportText(data);
        SessList_S o;
        store->querySessionById(otherId, &o);
        const std::string line =
            (slot == 1 ? "\nC1: Bob -- " : "C2: Bob -- ") + plat::wideToUtf8(o.startDateTime.str());
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
        const std::string c = slot == 1 ? "C1" : "C2";
        // Differences are taken against the session's own best lap, lap 2: 61.5 - 60.0 = +1.5 s
        // and 150 - 155.5 = -5.5 km/h.
        EXPECT_NE(text.find("\n" + c + ":Lap 1 - BEST,01:01.500 (+01.500),150.00 (-5.50)"), std::string::npos)
            << text;
        // With its first gate missed, lap 3 has no first sector, and its second one counts from
        // the start: 90.25 s. The best lap needed 60.0 - 29.0 = 31.0 s there, hence +59.250.
        EXPECT_NE(text.find("\n" + c + ":Lap 3 (Ignored),01:30.250 (+30.250),----,01:30.250 (+59.250),\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Best Theoretical Time"), std::string::npos);
        store->setCurSession(0);
    }
}

// With a single split the only gate is the finish, so the sector and split views head the column
// S-F and the point speed view heads it F.
TEST_F(LapAnalysisTextTest, OneSplitPerLapHeadsItsColumnStartToFinish)
{
    SessList_S row = circuitRow();
    row.laps = 2;
    SessList_S s = stored(row);
    {
        CSessAnaDb ana(s.id, 0);
        ASSERT_TRUE(ana.insertLap(lap(1, 61.5, 2.0, 150, 50, 100), 0));
        ASSERT_TRUE(ana.insertLap(lap(2, 60.0, 2.0, 155.5, 55, 105), 0));
        ASSERT_TRUE(ana.insertSplit(split(1, 1, 61.5, 150), 0));
        ASSERT_TRUE(ana.insertSplit(split(1, 2, 60.0, 151), 0));
    }
    CLapAnalysisData data(&s, 0, 0);
    const std::string text = exportText(data);
    EXPECT_NE(text.find("Sector View (Split-to-Split)\n,Time (Diff),S-F (Diff)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Split View (Start-to-Split)\n,Time (Diff),S-F (Diff)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Point Current Speed View\n,Time (Diff),F (Diff) (km/h)\n"), std::string::npos)
        << text;
}

TEST_F(LapAnalysisTextTest, ImperialUnitsConvertSpeedsAndDistances)
{
    getUnitSetting()->m_nDistanceUnit = 1;
    SessList_S s = stored(circuitRow());
    addCircuitRows(s.id);
    CLapAnalysisData data(&s, 0, 0);
    const std::string text = exportText(data);
    EXPECT_NE(text.find("3 Laps / 0:03:31 / 3.79 mi\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",Max Speed (Diff) (mph),"), std::string::npos);
    EXPECT_NE(text.find(",Distance (Diff) (ft)\n"), std::string::npos);
    // 150 km/h, 5.5 km/h below the reference; 2 km.
    EXPECT_NE(text.find("Lap 1,01:01.500 (+01.500),93.21 (-3.41),31.07 (-3.11),62.14 (-3.10),6561.68\n"),
              std::string::npos)
        << text;
    // The splits are also measured against lap 2: 86.99 - 90.10 = -3.11 and 93.21 - 93.83 = -0.62
    // mph.
    EXPECT_NE(text.find("Lap 1,01:01.500 (+01.500),86.99 (-3.11),93.21 (-0.62),"), std::string::npos) << text;
}

TEST_F(LapAnalysisTextTest, NoValidLapAveragesToDashesAndNamesGoOutInTheAnsiCodePage)
{
    SessList_S row = circuitRow();
    row.sName = L"N\u00fcrburgring \u6771";
    SessList_S s = stored(row);
    {
        CSessAnaDb ana(s.id, 0);
        // The last lap argument marks each of the three laps as failed, so none is left to
        // average.
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(ana.insertLap(lap(id, 60 + id, 2.0, 150, 50, 100, 1), 0));
    }
    CLapAnalysisData data(&s, 0, 0);
    const std::string text = exportText(data);
    // The u-umlaut has a place in the Western code page as byte FC; the Chinese character has none
    // and is written as #. Searching backwards from position 0 and expecting 0 tests that the file
    // begins with this text.
    EXPECT_EQ(text.rfind("N\xfcrburgring #,,", 0), 0u) << text;
    EXPECT_NE(text.find("\navg.,----,----,----,----,----\n\n"), std::string::npos) << text;
}

TEST_F(LapAnalysisTextTest, JapaneseAndTraditionalChineseTextReadsBackInTheirCodePages)
{
    struct Case_S
    {
        WORD language;
        const char* codePage;
        const wchar_t* track;
    };
    // The Windows language ids 1041 and 1028 are Japanese and Traditional Chinese, and the export
    // must pick the code page that goes with each.
    for (const Case_S& c : {Case_S{1041, "CP932", L"\u9234\u9e7f\u30b5\u30fc\u30ad\u30c3\u30c8"},
                            {1028, "CP950", L"\u9e97\u5bf6\u570b\u969b\u8cfd\u8eca\u5834"}})
    {
        SCOPED_TRACE(c.codePage);
        testenv::DisplayLanguage language;
        language.switchTo(c.language);
        SessList_S row = circuitRow();
        row.sName = c.track;
        SessList_S s = stored(row);
        addCircuitRows(s.id);
        CLapAnalysisData data(&s, 0, 0);
        const std::string bytes = exportText(data);
        // A # replaces a character the code page lacks. The second byte of a two-byte character is
        // 0x40 or higher in both code pages, so a byte 0x23 cannot be half of one and the search
        // in raw bytes is reliable.
        EXPECT_EQ(bytes.find('#'), std::string::npos) << "a character the code page lost";
        const std::wstring text = decoded(bytes, c.codePage);
        // Nothing is decoded if a single sequence is invalid, so this fails as well when only part
        // of the file is in the wrong encoding.
        ASSERT_FALSE(text.empty()) << "not " << c.codePage << ": " << bytes;
        EXPECT_EQ(text.rfind(c.track, 0), 0u);
        // The headings in the display language, as its string table holds them.
        for (const int heading : {610, 190, 298})
            EXPECT_NE(text.find(langString(heading).str()), std::wstring::npos) << heading;
    }
}

// Having no session is reported apart from a failed write. The second target lies in a folder that
// does not exist, and neither attempt may leave a file behind, not even a temporary one.
TEST_F(LapAnalysisTextTest, NoSessionWritesNothingAndAnUnwritableTargetFails)
{
    CLapAnalysisData none(nullptr, 0, 0);
    EXPECT_EQ(exportLapAnalysisText(none, wide(outFile("x.csv"))).status, EXPORT_NOTHING);
    SessList_S s = stored(circuitRow());
    addCircuitRows(s.id);
    CLapAnalysisData data(&s, 0, 0);
    EXPECT_EQ(exportLapAnalysisText(data, wide(outFile("missing/x.csv"))).status, EXPORT_FAILED);
    EXPECT_TRUE(outFiles().empty());
}

// Drag sessions: two runs of the first condition with their splits.
class DragTextTest : public LapAnalysisTextTest
{
protected:
    // A drag session's runs are stored as laps, so laps is the number of runs and bestLapNo the
    // best run. Weights are in kg.
    static SessList_S dragRow(int dragType, const wchar_t* name)
    {
        SessList_S s;
        s.raceType = RACE_DRAG;
        s.dragType = dragType;
        s.sName = name;
        s.startTime = 1700000000;
        s.laps = 2;
        s.bestLapNo = 1;
        s.carWeight = 1000;
        s.racerWeight = 80;
        return s;
    }
    // A distance run: splits 10 m apart at 40, 50 and 60 km/h.
    static void addDistanceRuns(int id, const char* name)
    {
        CSessAnaDb ana(id, 0);
        const DragCondition_S c = condition(1, 0, 0, name);
        ASSERT_TRUE(ana.insertCondition(&c));
        ASSERT_TRUE(ana.insertLap(lap(1, 12.0, 0.4, 150, 0, 100), 0));
        ASSERT_TRUE(ana.insertLap(lap(2, 12.5, 0.4, 145, 0, 100), 0));
        // Times run from the start of each run, as for circuit splits: run 1 covers its second 10
        // m in 1.6 - 1.0 = 0.6 s.
        const double times[2][3] = {{1.0, 1.6, 2.1}, {1.1, 1.7, 2.2}};
        for (int run = 0; run < 2; ++run)
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(
                    ana.insertSplit(split(k + 1, run + 1, times[run][k], 40 + 10 * k, 0.01 * (k + 1)), 0));
    }
};

TEST_F(DragTextTest, FourHundredMetresGivesSummaryPowerAndDistanceSplits)
{
    SessList_S s = stored(dragRow(0, L"400 m"));
    addDistanceRuns(s.id, "400 m");
    CLapAnalysisData data(&s, 0, 0);
    EXPECT_EQ(exportText(data), golden("drag400.txt"));
}

TEST_F(DragTextTest, QuarterMileAddsTheTreeMarksAndImperialBounds)
{
    SessList_S row = dragRow(3, L"1/4 mile (1320 ft)");
    // The session's own unit turns the output imperial; the shared unit setting is not touched
    // here.
    row.unit = 1;
    row.racerWeight = 75.9;
    SessList_S s = stored(row);
    {
        CSessAnaDb ana(s.id, 0);
        const DragCondition_S c = condition(3, 1, 0, "1/4 mile");
        ASSERT_TRUE(ana.insertCondition(&c));
        ASSERT_TRUE(ana.insertLap(lap(1, 12.0, 0.4, 150, 0, 100), 0));
        ASSERT_TRUE(ana.insertLap(lap(2, 12.5, 0.4, 145, 0, 100), 0));
        for (int run = 1; run <= 2; ++run)
            for (int k = 1; k <= 3; ++k)
                ASSERT_TRUE(ana.insertSplit(split(k, run, k + 0.1 * run, 50, 0.03048 * k), 0));
        // The tree marks have a table of their own, which must exist before the inserts that
        // follow.
        ASSERT_TRUE(ana.createChristmasTreeTable());
        for (int run = 1; run <= 2; ++run)
            for (int m = 1; m <= 5; ++m)
                ASSERT_TRUE(ana.insertChristmasTreeSplit(split(m, run, m * 2.0 + (run - 1) * 0.1, 100)));
    }
    CLapAnalysisData data(&s, 0, 0);
    const std::string text = exportText(data);
    const size_t tree =
        text.find("0-1/4 mile\n,Lap 1 - BEST,,Lap 2\nDistance,Time,Speed (mph),Time,Speed (mph)\n"
                  "60 ft,02.000,62.14,02.100 (+00.100),62.14,\n330 ft,04.000,62.14,");
    EXPECT_NE(tree, std::string::npos) << text;
    EXPECT_NE(text.find("1/4 mi,10.000,62.14,10.100 (+00.100),62.14,\n\nHorse Power View\n"),
              std::string::npos)
        << text;
    // The weight was stored as 75.9: the fraction is cut off, not rounded, and the unit stays kg
    // even in an imperial session.
    EXPECT_NE(text.find("Racer Weight : 75 kg\n"), std::string::npos);
    // Splits 30.48 m apart, in feet.
    EXPECT_NE(text.find("\n0 ~ 100,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n100 ~ 200,"), std::string::npos);
    EXPECT_NE(text.find("\n200 ~ 300,"), std::string::npos);
    EXPECT_NE(text.find("\n0 ~ 300,"), std::string::npos);
    EXPECT_NE(text.find(",0-1/4 mile,,\n,Time,Max Speed (mph),\n"), std::string::npos) << text;
}

// The two conditions have separate runs and splits, and the last argument of insertLap and
// insertSplit picks the condition by its index. Each split carries the speeds at its beginning and
// end, such as 50 to 100 km/h, with time and distance counted from the start.
TEST_F(DragTextTest, SpeedRunWithTwoConditionsMatchesGolden)
{
    SessList_S s = stored(dragRow(1, L"0-100"));
    {
        CSessAnaDb ana(s.id, 0);
        const DragCondition_S c0 = condition(0, 0, 0, "0-100");
        const DragCondition_S c1 = condition(0, 0, 0, "0-60");
        ASSERT_TRUE(ana.insertCondition(&c0));
        ASSERT_TRUE(ana.insertCondition(&c1));
        ASSERT_TRUE(ana.insertLap(lap(1, 8.0, 0.15, 100, 0, 50), 0));
        ASSERT_TRUE(ana.insertLap(lap(2, 8.4, 0.16, 100, 0, 50), 0));
        ASSERT_TRUE(ana.insertSplit(split(1, 1, 4.0, 50, 0.05, 0), 0));
        ASSERT_TRUE(ana.insertSplit(split(2, 1, 8.0, 100, 0.15, 50), 0));
        ASSERT_TRUE(ana.insertSplit(split(1, 2, 4.2, 50, 0.055, 0), 0));
        ASSERT_TRUE(ana.insertSplit(split(2, 2, 8.4, 100, 0.16, 50), 0));
        // Tables for the second condition have to be created before its laps and splits go in.
        ASSERT_TRUE(ana.createDragTables(1));
        ASSERT_TRUE(ana.insertLap(lap(1, 5.0, 0.07, 60, 0, 30), 1));
        ASSERT_TRUE(ana.insertLap(lap(2, 5.5, 0.075, 60, 0, 30), 1));
        ASSERT_TRUE(ana.insertSplit(split(1, 1, 5.0, 60, 0.07, 0), 1));
        ASSERT_TRUE(ana.insertSplit(split(1, 2, 5.5, 60, 0.075, 0), 1));
    }
    CLapAnalysisData data(&s, 0, 0);
    EXPECT_EQ(exportText(data), golden("dragspeed.txt"));
}

// Without runs each section is an empty text, and so is the whole: not even the session's name is
// written as a heading.
TEST_F(DragTextTest, ADragSessionWithoutRunsHasEmptySections)
{
    SessList_S row = dragRow(0, L"400 m");
    row.laps = 0;
    SessList_S s = stored(row);
    CLapAnalysisData data(&s, 0, 0);
    CLapAnalysisTextExport text(data);
    EXPECT_TRUE(text.buildDistanceRunSummary().IsEmpty());
    EXPECT_TRUE(text.buildWeightPowerSection().IsEmpty());
    EXPECT_TRUE(text.buildDistanceRunSplits(1).IsEmpty());
    EXPECT_TRUE(text.buildText().IsEmpty());
}
} // namespace
