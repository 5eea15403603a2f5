/*
 * Checks what the session grid shows for a row and which rows it gets. The cell functions work
 * from a SessList_S, and gridCellValue also from a context with the category names, a test for
 * queued sessions and the track map store. The later tests go through real stores:
 * querySessionRows reads the session list, storedDragSpeed a session's analysis file, and the
 * field name of a roadbook session a text file in the data folder.
 */
#include "SessionGridRows.h"

#include "CategoryNames.h"
#include "TrackMapDb.h"
#include "hxlLib.h"

#include "BrowserFixture.h"
#include "support/CommaDecimalLocale.h"

#include <filesystem>

using namespace sessionstest;

namespace
{
SessList_S withGid(int gid)
{
    SessList_S s;
    s.gid = gid;
    return s;
}

std::vector<int> gids(const std::vector<SessList_S>& rows)
{
    std::vector<int> out;
    for (const auto& r : rows)
        out.push_back(r.gid);
    return out;
}
} // namespace

TEST(SessionGridRows, UploadSortByWebId)
{
    // A gid of 0 means not uploaded, so such rows end up last when sorting down and first when
    // sorting up.
    std::vector<SessList_S> rows = {withGid(0), withGid(7), withGid(3)};
    sortSessionsByWebId(rows, 1);
    EXPECT_EQ(gids(rows), (std::vector<int>{7, 3, 0}));
    sortSessionsByWebId(rows, 0);
    EXPECT_EQ(gids(rows), (std::vector<int>{0, 3, 7}));
    // Runs on the rows as the ascending sort left them, so an unchanged order reads 0, 3, 7.
    sortSessionsByWebId(rows, -1);
    EXPECT_EQ(gids(rows), (std::vector<int>{0, 3, 7})) << "no Upload sort leaves the order";
}

TEST(SessionGridRows, DragConditionText)
{
    SessList_S s;
    s.raceType = RACE_DRAG;
    s.dragType = 0;
    s.sName = L"Launch";
    // dragConditionSpeed converts and s.unit picks the label, so both need the same unit: 100 km/h
    // is 62.1 mph, shown as 62.
    s.unit = 1;
    EXPECT_EQ(conditionCellText(s, dragConditionSpeed(100.0, 1)), L"62 mph - Launch");
    s.unit = 0;
    EXPECT_EQ(conditionCellText(s, dragConditionSpeed(100.0, 0)), L"100 km/h - Launch");
    // Type 3 has a text of its own, without the speed or the name. Type 1 shows the name without a
    // speed, and so does the sprint session below, whatever speed is passed.
    s.dragType = 3;
    EXPECT_EQ(conditionCellText(s, 0), L"0-1/4 mile");
    s.dragType = 1;
    EXPECT_EQ(conditionCellText(s, 0), L"Launch");
    s.raceType = RACE_SPRINT;
    s.sName = L"Ring";
    EXPECT_EQ(conditionCellText(s, 99), L"Ring");
}

namespace
{
// Runs once per locale, because a locale with a decimal comma could turn 76.71 into 76,71 in the
// cell text.
class MaxSpeedCell : public testenv::LocaleParamTest
{
};
} // namespace

TEST_P(MaxSpeedCell, InTheDisplayUnitWithTwoDecimals)
{
    // The number itself is rounded, not just its text: 123.456 km/h is 76.712 mph, and the cell
    // value is 76.71.
    EXPECT_DOUBLE_EQ(maxSpeedCellValue(123.456, 1), 76.71);
    EXPECT_EQ(maxSpeedCellText(123.456, 1), L"76.71");
    EXPECT_EQ(maxSpeedCellText(123.456, 0), L"123.46");
}
LAPMIRA_INSTANTIATE_LOCALES(MaxSpeedCell);

TEST(SessionGridRows, UploadPictureAndEligibility)
{
    auto session = [](int raceType, int mapId, int laps, int best, int gid, double diffLat = 0) {
        SessList_S s;
        s.raceType = raceType;
        s.mapId = mapId;
        s.laps = laps;
        s.bestLapNo = best;
        s.gid = gid;
        s.diffLat = diffLat;
        return s;
    };
    // Picture and eligibility go together in these rows: only kBmpNotUploaded and kBmpUploaded are
    // eligible. A circuit session needs a track id, while a drag session does without one as long
    // as it has laps.
    const struct
    {
        SessList_S s;
        int bitmap;
        bool eligible;
    } cases[] = {
        {session(RACE_SPRINT, 0, 3, 1, 0), kBmpNone, false},        // circuit without track
        {session(RACE_DATALOG, 5, 3, 1, 0), kBmpNone, false},       // data log never
        {session(RACE_RALLY, 5, 3, 1, 0), kBmpNone, false},         // roadbook never
        {session(RACE_DRAG, 0, 0, 0, 0), kBmpNotUploadable, false}, // drag without laps
        {session(RACE_DRAG, 0, 2, 1, 0), kBmpNotUploaded, true},
        {session(RACE_SPRINT, 5, 3, 1, 0), kBmpNotUploaded, true},
        {session(RACE_SPRINT, 5, 3, 1, 12), kBmpUploaded, true},
        {session(RACE_SPRINT, 5, 3, 1, 0, 0.001), kBmpNotUploadable, false}, // moved trace
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(uploadBitmapOf(c.s), c.bitmap) << c.s.raceType << "/" << c.s.mapId << "/" << c.s.laps;
        EXPECT_EQ(isUploadEligible(c.s, 0), c.eligible)
            << c.s.raceType << "/" << c.s.mapId << "/" << c.s.laps;
    }
    // gid 12 marks the session as uploaded and uid tells by whom. User 44 has nothing left to
    // send, but user 45 still may.
    SessList_S mine = session(RACE_SPRINT, 5, 3, 1, 12);
    mine.uid = 44;
    EXPECT_FALSE(isUploadEligible(mine, 44)) << "already uploaded by the logged-in user";
    EXPECT_TRUE(isUploadEligible(mine, 45));
}

TEST(SessionGridRows, PendingSessionsShowRedCalculating)
{
    // The row has complete results, so the pending text must win over values that could be shown.
    SessList_S s;
    s.id = 9;
    s.strBestLapTime = L"01:02.003";
    s.bestLapNo = 2;
    s.laps = 5;
    s.strTotalTime = L"0:10:00";
    s.maxSpd = 100;
    GridCellContext_S ctx;
    loadCategoryNames(&ctx.categoryNames);
    ctx.isQueued = [](int id) { return id == 9; };
    for (int type : {kColFastestLap, kColTotalTime, kColMaxSpeed})
    {
        const GridCellValue_S v = gridCellValue(type, s, ctx);
        EXPECT_TRUE(v.red) << type;
        EXPECT_FALSE(v.number) << type;
        EXPECT_EQ(v.text, L"Calculating...") << type;
    }
    // Out of the queue the same row shows its lap time, then best lap and lap count, 2 of 5, and
    // max speed is a number again.
    ctx.isQueued = [](int) { return false; };
    EXPECT_EQ(gridCellValue(kColFastestLap, s, ctx).text, L"01:02.003 (2/5)");
    EXPECT_FALSE(gridCellValue(kColFastestLap, s, ctx).red);
    EXPECT_TRUE(gridCellValue(kColMaxSpeed, s, ctx).number);
}

TEST(SessionGridRows, TypeComboMapsCategoriesToRaceTypes)
{
    const std::vector<CString> names = {L"All", L"C1", L"C2", L"C3", L"C4"};
    // List position by race type. Types 0 and 2 swap places, so type 0 is selected at position 2
    // and the item there must carry 0 again.
    const int selected[] = {2, 1, 0, 3, 4, 5};
    for (int raceType = 0; raceType <= 5; ++raceType)
    {
        const TypeComboItems_S c = typeComboItems(raceType, names);
        ASSERT_EQ(c.items.size(), 6u);
        EXPECT_EQ(c.selected, selected[raceType]);
        EXPECT_EQ(c.items[c.selected].second, raceType);
    }
    const TypeComboItems_S roadbook = typeComboItems(6, names);
    ASSERT_EQ(roadbook.items.size(), 2u);
    EXPECT_EQ(roadbook.items[0].second, 5);
    EXPECT_EQ(roadbook.items[1].second, 6);
    EXPECT_EQ(roadbook.selected, 1);
}

namespace
{
class SessionRowsTest : public BrowserTest
{
};
} // namespace

TEST_F(SessionRowsTest, ASearchWithQuotesAndWildcardsIsOnlyText)
{
    addRow(RACE_SPRINT, L"O'Neil; 50%");
    addRow(RACE_SPRINT, L"Bob");
    addRow(RACE_DRAG, L"O'Neil; 50%");
    std::vector<SessList_S> rows;
    // These texts mean something to SQL: a quote, a statement end, a LIKE wildcard. The query must
    // still succeed, and the session count at the end shows that nothing in them was run.
    for (const wchar_t* search : {L"\"", L"'; DROP TABLE SessList; --", L"%", L";"})
    {
        ASSERT_TRUE(querySessionRows(*sessions(), {0, 0, false, L"", search}, rows));
        EXPECT_LE(rows.size(), 2u) << narrow(search);
    }
    // Two rows have this driver, but list kind 0 leaves the drag session out.
    ASSERT_TRUE(querySessionRows(*sessions(), {0, 0, false, L"", L"O'Neil;"}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].driver, L"O'Neil; 50%");
    ASSERT_TRUE(querySessionRows(*sessions(), {5, 0, false, L"", L""}, rows));
    EXPECT_EQ(rows.size(), 1u) << "list kind 5 is the drag sessions";
    EXPECT_EQ(countSessions(), 3) << "the table is still there";
}

TEST_F(SessionRowsTest, TheFirstStoredConditionGivesTheDragSpeed)
{
    const int id = addRow(RACE_DRAG);
    SessList_S s = row(id);
    EXPECT_EQ(storedDragSpeed(s), 0) << "no analysis file";
    CSessAnaDb ana(id, 0);
    ana.createTables();
    DragCondition_S c{};
    c.type = 0;
    c.unit = 1;
    std::snprintf(c.name, sizeof c.name, "0-100");
    c.v1 = 100.0;
    ana.insertCondition(&c);
    // s was read before the condition existed, so the speed comes from the analysis file and not
    // from the row. 100 km/h gives 62 mph.
    EXPECT_EQ(storedDragSpeed(s), 62);
}

TEST_F(SessionRowsTest, ARoadbookSessionShowsItsRoadbookNameAsFieldName)
{
    // The session's sName is the file name without .txt in this folder. The first line has to be
    // the key, and the second is the name to show.
    const std::string rally = narrow(getHxlLib().getDataFolder()) + "/RallyBeacon/";
    std::filesystem::create_directories(rally);
    testenv::writeFile(rally + "named.txt", "roadbook_name\r\nCoast Stage");
    testenv::writeFile(rally + "empty.txt", "roadbook_name\r\n");
    testenv::writeFile(rally + "othercase.txt", "Roadbook_Name\r\nNot this");
    GridCellContext_S ctx;
    ctx.trackMaps = &CTrackMapDb::getInstance();
    struct Case
    {
        int raceType;
        const wchar_t* sName;
        const wchar_t* shown;
    } cases[] = {
        {RACE_RALLY, L"named", L"Coast Stage"},
        {RACE_RALLY, L"empty", L"empty"},         // an empty saved name falls back to the key
        {RACE_RALLY, L"othercase", L"othercase"}, // the key line is case-sensitive
        {RACE_RALLY, L"missing", L"missing"},
        {RACE_RALLY, L"../named", L"../named"}, // never a path out of the folder
        {RACE_SPRINT, L"named", L"named"},      // only roadbook sessions have one
    };
    for (const Case& c : cases)
    {
        SessList_S s;
        s.raceType = c.raceType;
        s.sName = c.sName;
        EXPECT_EQ(gridCellValue(kColFieldName, s, ctx).text, CString(c.shown)) << narrow(c.sName);
    }
    // The lookup goes through the context's track map store; without one the cell shows the key
    // even though named.txt exists.
    ctx.trackMaps = nullptr;
    SessList_S s;
    s.raceType = RACE_RALLY;
    s.sName = L"named";
    EXPECT_EQ(gridCellValue(kColFieldName, s, ctx).text, CString(L"named")) << "no catalogue store";
}
