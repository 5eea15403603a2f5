/*
 * Tests CRoadbookModel as the link between a session's gates and splits, its stored roadbook rows,
 * and an optional text file with names and notes. A test usually writes the analysis of session 7,
 * loads the model, and compares the rows shown with those in the database. Later tests change the
 * analysis and reload, or select a row and edit it. The database, workspace and unit setting are
 * shared by the process, so the fixture sets them before each test.
 */
#include "RoadbookModel.h"

#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "RoadbookFormat.h"
#include "SessPackageFormat.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/RoadbookSession.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using testenv::roadbookGate;

class RoadbookModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("roadbook");
        std::filesystem::create_directories(m_workspace + "/sessions");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_workspace)));
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
        m_session.id = 7;
        m_session.raceType = RACE_RALLY;
    }
    // The unit setting outlives the fixture, so it is left as metric for whatever test runs next
    // in this process.
    void TearDown() override { getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC; }

    // Five gates S,1,2,3,F about 1 km apart; the third split comes back short of the second.
    static std::vector<Beacon_S> fiveGates()
    {
        return {roadbookGate(1, 24.00, 121.0, 359.6), roadbookGate(3, 24.01, 121.0, 12.4),
                roadbookGate(3, 24.02, 121.0, 90.0), roadbookGate(3, 24.03, 121.0, 180.0),
                roadbookGate(2, 24.04, 121.0, 270.0)};
    }
    // There is one split fewer than gates because the start has none. The sectors are 1.0, 1.5,
    // -0.2 and 1.7.
    static std::vector<double> fiveSplits() { return {1.0, 2.5, 2.3, 4.0}; }

    // Reads straight from the database and not through the model, so a test can tell what was kept
    // from what is shown. The count sizes the buffer first, and the second resize trims it to the
    // number of rows really returned.
    std::vector<Roadbook_S> stored(int sessId = 7)
    {
        CRoadbookDb* db = CRoadbookDb::getInstance();
        std::vector<Roadbook_S> rows(static_cast<size_t>(db->countRoadbookOfSession(sessId)));
        rows.resize(static_cast<size_t>(
            db->queryRoadbookOfSession(sessId, rows.data(), static_cast<int>(rows.size()))));
        return rows;
    }

    // The 7 is the id of m_session; a text under this name is what load() imports for that
    // session.
    std::string textPath() const { return m_workspace + "/sessions/roadbook_7.txt"; }

    std::string m_workspace;
    SessList_S m_session;
};

// The pointer to member lets one helper collect labels, names or notes, and a whole column can
// then be compared in one check.
std::vector<std::wstring> column(const std::vector<RoadbookRow_S>& rows, CString RoadbookRow_S::*field)
{
    std::vector<std::wstring> out;
    for (const RoadbookRow_S& r : rows)
        out.push_back((r.*field).str());
    return out;
}
} // namespace

TEST_F(RoadbookModelTest, FirstLoadInsertsOneRowPerGateWithSectorDistancesFromLapOne)
{
    testenv::writeRoadbookAnalysis(7, fiveGates(), fiveSplits());
    CRoadbookModel model;
    model.load(&m_session);

    const std::vector<RoadbookRow_S>& rows = model.rows();
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"1", L"2", L"3", L"F"}), column(rows, &RoadbookRow_S::label));

    // Stage totals sum the unclamped sectors; the short third split shows and stores 0.
    const double stage[] = {0, 1.0, 2.5, 2.3, 4.0};
    // Sector 3 is 2.3 - 2.5 = -0.2 and is cut to 0. The next one is still measured from 2.3, not
    // from 2.5, so it is 4.0 - 2.3 = 1.7.
    const double trip[] = {0, 1.0, 1.5, 0, 1.7};
    const std::vector<Roadbook_S> inStore = stored();
    ASSERT_EQ(5u, inStore.size());
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stage[i], rows[i].splitDist, 1e-9);
        EXPECT_NEAR(trip[i], rows[i].sectorDist, 1e-9);
        EXPECT_NEAR(stage[i], inStore[i].splitDist, 1e-9);
        EXPECT_NEAR(trip[i], inStore[i].sectorDist, 1e-9);
        // The shown row must carry the id the database gave it, since later edits have to reach
        // that stored row.
        EXPECT_EQ(rows[i].id, inStore[i].id);
        EXPECT_EQ(fiveGates()[i].type, inStore[i].beaconType);
    }
    const RoadbookGridTexts_S first = roadbookGridTexts(rows[0], 0);
    EXPECT_EQ(L"0.00", first.stage.str());
    EXPECT_EQ(L"0.00", first.trip.str());
    // 359.6 rounds up to 360 and does not wrap to 0.
    EXPECT_EQ(L"360\u00B0", first.heading.str());
    EXPECT_EQ(L"12\u00B0", roadbookGridTexts(rows[1], 0).heading.str());
    EXPECT_EQ(L"0.00", roadbookGridTexts(rows[3], 0).trip.str());

    // A second load finds the rows in place and inserts nothing more.
    model.load(&m_session);
    // An unchanged id shows that the stored row was reused, which a matching count alone would not
    // prove.
    EXPECT_EQ(inStore[0].id, stored()[0].id);
    EXPECT_EQ(5u, stored().size());
}

TEST_F(RoadbookModelTest, GridShowsMilesForEveryUnitButMetric)
{
    RoadbookRow_S row;
    row.splitDist = 12.5;
    row.sectorDist = 1.0;
    struct Case
    {
        int unit;
        const wchar_t* suffix;
        const wchar_t* stage;
        const wchar_t* trip;
    };
    // 12.5 km / 1.609344 = 7.77 mi and 1 km is 0.62 mi. The nautical setting gives the same
    // figures and suffix as the imperial one, so these are not nautical miles.
    for (const Case& c : {Case{CUnitSetting::DIST_METRIC, L"(km)", L"12.50", L"1.00"},
                          Case{CUnitSetting::DIST_IMPERIAL, L"(mi)", L"7.77", L"0.62"},
                          Case{CUnitSetting::DIST_NAUTICAL, L"(mi)", L"7.77", L"0.62"}})
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(c.suffix, roadbookGridUnitSuffix(c.unit).str());
        EXPECT_EQ(c.stage, roadbookGridTexts(row, c.unit).stage.str());
        EXPECT_EQ(c.trip, roadbookGridTexts(row, c.unit).trip.str());
    }
}

TEST_F(RoadbookModelTest, TooFewGatesMakeNoRoadbook)
{
    // One gate: the old rows go and none are built.
    const Roadbook_S old[] = {Roadbook_S{0, 7, 1, 0, 0, 24, 121, 0, 30, L"A", L""},
                              Roadbook_S{0, 7, 2, 1, 1, 24.1, 121, 0, 30, L"B", L""}};
    // Two rows are stored beforehand, so the test can tell deleting them from leaving them in
    // place.
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(old, 2));
    testenv::writeRoadbookAnalysis(7, {roadbookGate(0, 24, 121, 0)}, {});
    CRoadbookModel model;
    model.load(&m_session);
    EXPECT_TRUE(model.rows().empty());
    EXPECT_TRUE(stored().empty());

    // No gates at all: whatever is stored stays as it was and is not shown.
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(old, 2));
    // An analysis without gates is treated differently from one with a single gate: it deletes
    // nothing, so names and notes already entered survive it.
    testenv::writeRoadbookAnalysis(7, {}, {});
    model.load(&m_session);
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(2u, stored().size());

    // Loading null is allowed and leaves the model without session and rows.
    model.load(nullptr);
    EXPECT_FALSE(model.hasSession());
    EXPECT_TRUE(model.rows().empty());
}

TEST_F(RoadbookModelTest, MissingSplitsGiveZeroTrips)
{
    // Gates 3 and 4 have no split here. Their trips are 0, and the stage total stays at the last
    // known 2.5.
    testenv::writeRoadbookAnalysis(7, fiveGates(), {1.0, 2.5});
    CRoadbookModel model;
    model.load(&m_session);
    ASSERT_EQ(5u, model.rows().size());
    EXPECT_DOUBLE_EQ(0.0, model.rows()[3].sectorDist);
    EXPECT_DOUBLE_EQ(0.0, model.rows()[4].sectorDist);
    EXPECT_DOUBLE_EQ(2.5, model.rows()[4].splitDist);
}

TEST_F(RoadbookModelTest, RoadbookLinesSplitAtTheFirstSeparator)
{
    struct Case
    {
        const wchar_t* line;
        const wchar_t* name;
        const wchar_t* note;
    };
    // Whatever follows the first separator belongs to the note, even a second separator. A line
    // without one is all name, and a line that begins with one has an empty name.
    for (const Case& c : {Case{L"Bridge]},{[Keep left]},{[x", L"Bridge", L"Keep left]},{[x"},
                          Case{L"]},{[only a note", L"", L"only a note"}, Case{L"Ford]},{[", L"Ford", L""},
                          Case{L"no separator", L"no separator", L""}})
    {
        CString name, note;
        parseRoadbookLine(c.line, name, note);
        EXPECT_EQ(c.name, name.str()) << c.line;
        EXPECT_EQ(c.note, note.str()) << c.line;
    }
}

class RoadbookImportTextTest : public RoadbookModelTest, public testing::WithParamInterface<bool>
{
};

// The parameter picks the encoding, and both files must import alike. Three lines meet five gates,
// so the last two rows get empty names and notes.
TEST_P(RoadbookImportTextTest, WaitingTextGivesNamesAndNotesAndIsGoneAfterwards)
{
    const CString text = L"Bridge]},{[Keep left]},{[x\r\nFord]},{[Slow\r\nCrest]},{[Jump\r\n";
    if (GetParam())
        ASSERT_TRUE(writeUnicodeTextFile(CString(plat::utf8ToWide(textPath())), text));
    else
        testenv::writeFile(textPath(), plat::wideToUtf8(text.str()));
    // Old rows of a different count lose to the imported text.
    const Roadbook_S old = {0, 7, 1, 0, 0, 24.00, 121.0, 0, 30, L"Old", L"old"};
    // This row lies exactly on the start gate, where its name could be carried over by position.
    // "Bridge" in the first row shows that the text wins.
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(&old, 1));
    testenv::writeRoadbookAnalysis(7, fiveGates(), fiveSplits());

    CRoadbookModel model;
    model.load(&m_session);
    ASSERT_EQ(5u, model.rows().size());
    EXPECT_EQ((std::vector<std::wstring>{L"Bridge", L"Ford", L"Crest", L"", L""}),
              column(model.rows(), &RoadbookRow_S::name));
    EXPECT_EQ((std::vector<std::wstring>{L"Keep left]},{[x", L"Slow", L"Jump", L"", L""}),
              column(model.rows(), &RoadbookRow_S::note));
    // If the file stayed, a later load could import it again over names edited since.
    EXPECT_FALSE(std::filesystem::exists(textPath()));
}

INSTANTIATE_TEST_SUITE_P(Utf16AndNarrow, RoadbookImportTextTest, testing::Bool());

// The text is the sole source of these names, so it may go only after the rows are stored. Here
// nothing can be stored, and keeping the file leaves the import open for a later load.
TEST_F(RoadbookModelTest, TextStaysWhenItsRowsCouldNotBeStored)
{
    testenv::writeFile(textPath(), "A]},{[a\r\nB]},{[b\r\n");
    testenv::writeRoadbookAnalysis(7, fiveGates(), fiveSplits());
    CRoadbookDb::getInstance()->reRoot(CString()); // no workspace: every write fails
    CRoadbookModel model;
    model.load(&m_session);
    EXPECT_TRUE(model.rows().empty());
    EXPECT_TRUE(std::filesystem::exists(textPath()));
    // The database is a singleton, so it is pointed back at the workspace before the test ends.
    CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_workspace)));
}

TEST_F(RoadbookModelTest, NewGateCountKeepsNamesOfGatesThatDidNotMove)
{
    testenv::writeRoadbookAnalysis(7, fiveGates(), fiveSplits());
    CRoadbookModel model;
    model.load(&m_session);
    const wchar_t* names[] = {L"Start", L"Bridge", L"Ford", L"Crest", L"Finish"};
    for (int i = 0; i < 5; ++i)
    {
        // applyEdit works on the selected row, so each gate has to be selected before its name and
        // note are set.
        ASSERT_NE(nullptr, model.select(i));
        ASSERT_TRUE(model.applyEdit(RoadbookNotify_S::kNameEdited, names[i]));
        ASSERT_TRUE(model.applyEdit(RoadbookNotify_S::kNoteEdited, CString(names[i]) + L" note"));
    }

    // A split is added between the first two; the third split moves by 10 m.
    std::vector<Beacon_S> gates = fiveGates();
    // The new gate takes index 1 and moves the others up by one, so gates[3] below is the former
    // third gate, Ford.
    gates.insert(gates.begin() + 1, roadbookGate(3, 24.005, 121.0, 5.0));
    // 0.00009 degrees of latitude is about 10 m. That is enough for Ford to count as another gate
    // and lose its name.
    gates[3].lat += 0.00009;
    testenv::writeRoadbookAnalysis(7, gates, {0.5, 1.0, 2.5, 3.3, 4.0});
    model.reload();
    ASSERT_EQ(6u, model.rows().size());
    // Names follow position, not index: Crest moves from row 3 to row 4 and keeps both name and
    // note, and its label becomes 4. The added gate and the shifted Ford start empty.
    EXPECT_EQ((std::vector<std::wstring>{L"Start", L"", L"Bridge", L"", L"Crest", L"Finish"}),
              column(model.rows(), &RoadbookRow_S::name));
    EXPECT_EQ(L"Crest note", model.rows()[4].note.str());
    EXPECT_EQ(L"4", model.rows()[4].label.str());
}

TEST_F(RoadbookModelTest, EditsGoToTheRowClickedLastInThisSession)
{
    testenv::writeRoadbookAnalysis(7, fiveGates(), fiveSplits());
    CRoadbookModel model;
    model.load(&m_session);
    // Nothing has been selected yet, so the edit is refused and does not fall to the first row.
    EXPECT_FALSE(model.applyEdit(RoadbookNotify_S::kNameEdited, L"lost"));
    // The valid indexes are 0 to 4; one past the end gives null.
    EXPECT_EQ(nullptr, model.select(5));

    ASSERT_NE(nullptr, model.select(2));
    EXPECT_TRUE(model.applyEdit(RoadbookNotify_S::kNameEdited, L"a"));
    model.reload(); // the selection survives a reload of the same session
    EXPECT_TRUE(model.applyEdit(RoadbookNotify_S::kNameEdited, L"ab"));
    // A selection notice is not an edit, so its text must not replace "ab".
    EXPECT_FALSE(model.applyEdit(RoadbookNotify_S::kSelected, L"ignored"));
    model.reload();
    EXPECT_EQ(L"ab", model.rows()[2].name.str());
    EXPECT_EQ(L"", model.rows()[1].name.str());

    SessList_S other = m_session;
    other.id = 8;
    testenv::writeRoadbookAnalysis(8, fiveGates(), fiveSplits());
    // Another session drops the selection, shown by a selectedId of 0. Otherwise a late edit could
    // land on a row of the session just left.
    model.load(&other);
    EXPECT_EQ(0, model.selectedId());
    EXPECT_FALSE(model.applyEdit(RoadbookNotify_S::kNoteEdited, L"lost"));
}
