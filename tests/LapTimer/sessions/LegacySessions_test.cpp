// The session browser before the legacy conversion has run: the tree's counts and the list's rows
// read from old sport documents of a real sport project (with the real catalogue beside it).

#include "SessionGridRows.h"
#include "SessionTreeModel.h"

#include "CategoryNames.h"
#include "UnitSetting.h"

#include "BrowserFixture.h"
#include "LegacyDocs.h"

using namespace sessionstest;

namespace
{
// Documents come from a real sport project opened on top of what BrowserTest sets up, so the same
// test can use both the catalogue and the stored documents. The project is opened after the base
// fixture and closed before it.
class LegacyTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        m_docs.open();
    }
    void TearDown() override
    {
        m_docs.close();
        BrowserTest::TearDown();
    }

    // Builds the stored text fields of one document; start is in Unix seconds. The mark flag and
    // the mark name are written independently, so a document can be unmarked and still carry a
    // name, or marked with an empty one.
    static DocFields doc(const wchar_t* racing, int64_t start, bool marked = false,
                         const wchar_t* markName = L"", const wchar_t* usedBcn = L"")
    {
        return {{L"RacingType", racing},
                {L"FieldStartTime", storedStartTime(start)},
                {L"MarkedTrack", marked ? L"1" : L"0"},
                {L"MarkedTrackName", markName},
                {L"UsedBcn", usedBcn}};
    }

    // Two users with tracks of every group; Bo's "Ghost" has a racing type no group knows and
    // started last of all.
    void makeMixedProject()
    {
        // Ann gets four circuit documents, one for each circuit race type; Bo gets three drag
        // runs, one data log, one roadbook and the ghost. The order of these calls matters,
        // because the expected mark names and grid rows follow document order.
        CSportUser* ann = LegacyDocs::user(L"Ann");
        CSportUser* bo = LegacyDocs::user(L"Bo");
        add(ann, L"SprintAlpha", doc(L"Sprint", 1000, true, L"Fast", L"Alpha"));
        add(ann, L"EnduBravo", doc(L"Endurance", 2000, true, L"Fast", L"Bravo"));
        add(ann, L"QualNoName", doc(L"Qualify", 3000, true, L""));
        add(ann, L"OtherLower", doc(L"CircuitOhter", 3500, true, L"fast", L"Alpha"));
        add(bo, L"Drag1", doc(L"DragRacing", 4000, true, L"Launch", L"Alpha"));
        add(bo, L"Drag2", doc(L"DragRacing", 5000, true, L"Fast"));
        // Unmarked but still carrying an old mark name: counts in its race type only.
        add(bo, L"Drag3", doc(L"DragRacing", 6000, false, L"Launch", L"Alpha"));
        add(bo, L"Log", doc(L"DataLog", 7000, true, L"Fast"));
        add(bo, L"Book", doc(L"RallyRacing", 7500));
        m_ghost = add(bo, L"Ghost", doc(L"Sprint", 9000, true, L"Ghost", L"Alpha"));
        // The ghost is first read as a Sprint document and only then given type 9. If it were
        // still counted, the sprint count would be 2 instead of 1, and "Ghost" would show up as a
        // third circuit mark name.
        m_ghost->setRacingType(9);
    }

    // The label a track was made with (names taken by earlier tests get a suffix).
    CString labelOf(CSportTrack* t) const
    {
        // Searches by pointer, since the map is keyed by label. A track that was not made through
        // add() yields "?", which then shows up in a failed comparison.
        for (const auto& [label, track] : m_byLabel)
        {
            if (track == t)
                return CString(label);
        }
        return L"?";
    }
    CSportTrack* add(CSportUser* owner, const wchar_t* label, const DocFields& fields)
    {
        CSportTrack* t = LegacyDocs::track(owner, label, fields);
        // Labels must differ within one test: a second track under the same label would replace
        // the first here, and labelOf() would return "?" for the first.
        m_byLabel[label] = t;
        return t;
    }

    // The track pointers below do not own anything: LegacyDocs::track() hands each track to the
    // project manager.
    LegacyDocs m_docs;
    std::map<std::wstring, CSportTrack*> m_byLabel;
    CSportTrack* m_ghost = nullptr;
};

std::vector<CString> names(std::initializer_list<const wchar_t*> list)
{
    std::vector<CString> out;
    for (const wchar_t* n : list)
        out.emplace_back(n);
    return out;
}
} // namespace

TEST_F(LegacyTest, TreeCountsPerRaceTypeAndMarkedGroupFromTheDocuments)
{
    makeMixedProject();
    SessionTreeCounts_S c;
    countLegacyTreeGroups(collectLegacyTracks(*CSportProjMgr::getInstance()), 0, &CTrackMapDb::getInstance(),
                          c);

    // The first four entries are the circuit types, one document each, which gives the circuit
    // total of 4. The 3 is the drag entry and includes the unmarked Drag3.
    EXPECT_EQ(std::vector<int>(std::begin(c.perRaceType), std::end(c.perRaceType)),
              (std::vector<int>{1, 1, 1, 1, 3, 1, 1}));
    EXPECT_EQ(c.circuitTotal(), 4);
    // Marked documents for circuit, drag, data log and roadbook. Circuit is 4 although its named
    // marks add up to 3 (two "Fast", one "fast"), because QualNoName is marked without a name and
    // still counts in the group.
    EXPECT_EQ(std::vector<int>(std::begin(c.marked), std::end(c.marked)), (std::vector<int>{4, 2, 1, 0}));
    // Names in document order, without the empty one, compared exactly ("fast" is its own name).
    EXPECT_EQ(c.markNames[kMarkedCircuit], names({L"Fast", L"fast"}));
    // The counts run parallel to markNames, so index 0 is "Fast" (SprintAlpha and EnduBravo) and
    // index 1 is "fast" (OtherLower).
    EXPECT_EQ(c.markNameCounts[kMarkedCircuit], (std::vector<int>{2, 1}));
    // The drag, data log and roadbook names count the group's own marked tracks.
    EXPECT_EQ(c.markNames[kMarkedDrag], names({L"Launch", L"Fast"}));
    EXPECT_EQ(c.markNameCounts[kMarkedDrag], (std::vector<int>{1, 1}));
    EXPECT_EQ(c.markNames[kMarkedDataLog], names({L"Fast"}));
    EXPECT_EQ(c.markNameCounts[kMarkedDataLog], (std::vector<int>{1}));
    EXPECT_TRUE(c.markNames[kMarkedRoadbook].empty());
    // The ghost started last but counts nowhere: the newest is the roadbook.
    EXPECT_EQ(c.newestRaceType, RACE_RALLY);

    // The store's counts are not what the tree shows in this mode.
    addRow(RACE_SPRINT);
    SessionTreeCounts_S again;
    countLegacyTreeGroups(collectLegacyTracks(*CSportProjMgr::getInstance()), 0, &CTrackMapDb::getInstance(),
                          again);
    // Would be 2 if the sprint row just added to the session store were counted beside
    // SprintAlpha.
    EXPECT_EQ(again.perRaceType[RACE_SPRINT], 1);
}

TEST_F(LegacyTest, TheTrackFilterNarrowsOnlyTheMarkNameCounts)
{
    makeMixedProject();
    const std::vector<CSportTrack*> tracks = collectLegacyTracks(*CSportProjMgr::getInstance());
    struct Case
    {
        // A track id of the catalogue; 0 means no filter.
        int filter;
        // Expected counts per mark name, in the order of the unfiltered lists: circuit "Fast",
        // "fast"; drag "Launch", "Fast"; data log "Fast". With filter 1 (Alpha), EnduBravo drops
        // out of circuit "Fast" (2 becomes 1), while Drag2 and Log name no beacon and fall to 0.
        std::vector<int> circuit, drag, dataLog;
    } cases[] = {
        {0, {2, 1}, {1, 1}, {1}},  {1, {1, 1}, {1, 0}, {0}}, // Alpha
        {2, {1, 0}, {0, 0}, {0}},                            // Bravo
        {8, {0, 0}, {0, 0}, {0}},                            // Hotel: in the catalogue, no document on it
        {99, {0, 0}, {0, 0}, {0}},                           // not in the catalogue
    };
    for (const Case& k : cases)
    {
        SessionTreeCounts_S c;
        countLegacyTreeGroups(tracks, k.filter, &CTrackMapDb::getInstance(), c);
        EXPECT_EQ(c.markNameCounts[kMarkedCircuit], k.circuit) << k.filter;
        EXPECT_EQ(c.markNameCounts[kMarkedDrag], k.drag) << k.filter;
        EXPECT_EQ(c.markNameCounts[kMarkedDataLog], k.dataLog) << k.filter;
        // Group totals, race type counts and the list of names stay as they are without a filter.
        // A name whose count falls to 0 keeps its place, so names and counts still line up.
        EXPECT_EQ(c.marked[kMarkedCircuit], 4) << k.filter;
        EXPECT_EQ(c.perRaceType[RACE_DRAG], 3) << k.filter;
        EXPECT_EQ(c.markNames[kMarkedDrag].size(), 2u) << k.filter;
    }
    // Without a catalogue, id 1 cannot be matched to a track, so no document passes the filter.
    // Both circuit names remain, each with a count of 0.
    SessionTreeCounts_S noCatalogue;
    countLegacyTreeGroups(tracks, 1, nullptr, noCatalogue);
    EXPECT_EQ(noCatalogue.markNameCounts[kMarkedCircuit], (std::vector<int>{0, 0}));
}

TEST_F(LegacyTest, NoDocumentsCountNothing)
{
    LegacyDocs::user(L"Ann");
    SessionTreeCounts_S c;
    // A leftover value in the result: the count has to reset the structure itself, or this 5 would
    // survive when there are no documents.
    c.perRaceType[2] = 5;
    countLegacyTreeGroups(collectLegacyTracks(*CSportProjMgr::getInstance()), 0, &CTrackMapDb::getInstance(),
                          c);
    for (int n : c.perRaceType)
        EXPECT_EQ(n, 0);
    for (int g = 0; g < kMarkedGroupCount; ++g)
        EXPECT_EQ(c.marked[g], 0);
    // With no documents there is no newest one, and the result is 0.
    EXPECT_EQ(c.newestRaceType, 0);
}

TEST_F(LegacyTest, GridKeepsTheDocumentsOfTheFilterInReverseOrder)
{
    makeMixedProject();
    const std::vector<CSportTrack*> tracks = collectLegacyTracks(*CSportProjMgr::getInstance());
    LegacyCellContext_S ctx;
    loadCategoryNames(&ctx.categoryNames);
    ctx.trackMaps = &CTrackMapDb::getInstance();
    ctx.sport = CSportProjMgr::getInstance();
    // Runs one filter and turns the rows into labels, so that the expected lists can be written
    // with the names used in makeMixedProject().
    auto rowNames = [&](SessionFilter_S f) {
        std::vector<CString> out;
        for (const LegacyGridRow_S& r : legacyGridRows(tracks, f, ctx))
        {
            EXPECT_EQ(r.keys.id, 0) << "a document's row has no session id";
            out.push_back(labelOf(r.track));
        }
        return out;
    };
    struct Case
    {
        // In order: list kind, catalogue track id, marked only, mark name, search text. Kind 0
        // takes the four circuit types together, 2 is sprint, 5 drag and 7 roadbook. Drag3
        // disappears as soon as marked only is set, and the mark name "Fast" does not find
        // OtherLower's "fast".
        SessionFilter_S filter;
        std::vector<CString> rows;
    } cases[] = {
        {{0, 0, false, L"", L""}, names({L"OtherLower", L"QualNoName", L"EnduBravo", L"SprintAlpha"})},
        {{2, 0, false, L"", L""}, names({L"SprintAlpha"})},
        {{5, 0, false, L"", L""}, names({L"Drag3", L"Drag2", L"Drag1"})},
        {{7, 0, false, L"", L""}, names({L"Book"})},
        {{5, 0, true, L"", L""}, names({L"Drag2", L"Drag1"})},
        {{5, 0, true, L"Launch", L""}, names({L"Drag1"})},
        {{0, 0, true, L"Fast", L""}, names({L"EnduBravo", L"SprintAlpha"})},
        {{0, 1, false, L"", L""}, names({L"OtherLower", L"SprintAlpha"})}, // Alpha
        {{5, 1, false, L"", L""}, names({L"Drag3", L"Drag1"})},
        {{0, 8, false, L"", L""}, names({})},  // Hotel is offline
        {{0, 99, false, L"", L""}, names({})}, // not in the catalogue
        // The search looks in the local start "y/m/d hh:mm" followed by the name.
        {{0, 0, false, L"", L"Bravo"}, names({L"EnduBravo"})},
        {{0, 0, false, L"", L"1970/1/1 00:16"}, names({L"SprintAlpha"})},
        {{0, 0, false, L"", L"00:33EnduBravo"}, names({L"EnduBravo"})},
        {{0, 0, false, L"", L"00:33:20"}, names({})},
    };
    // The expected search hits assume UTC as local time. SprintAlpha starts at 1000 s, shown as
    // 00:16, and EnduBravo at 2000 s, which is 00:33:20. The searched text stops at the minute and
    // the name follows without a space, so "00:33EnduBravo" matches and "00:33:20" does not.
    for (const Case& c : cases)
        EXPECT_EQ(rowNames(c.filter), c.rows) << c.filter.listKind << " " << c.filter.mapId << " "
                                              << narrow(c.filter.markName) << " " << narrow(c.filter.search);
}

TEST_F(LegacyTest, GridCellsOfADocument)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    auto dragType = [mgr](int kind, float first, float second, int unit, double start, double end) {
        CSportProjMgr::DragType t;
        t.kind = kind;
        t.first = first;
        t.second = second;
        t.unit = unit;
        t.start = start;
        t.end = end;
        mgr->addDragType(t);
    };
    // Kind 0 is a distance and unit 1 is miles: a quarter mile, whose end is given in kilometres
    // (0.25 x 1.609344 = 0.402336).
    dragType(0, 0, 0.25f, 1, 0, 0.402336);
    // Kind 1 is a speed range in unit 0, km/h. This is the type the document below has to match.
    dragType(1, 0, 100, 0, 0, 100);
    CSportUser* ann = LegacyDocs::user(L"Ann");
    DocFields f = doc(L"DragRacing", 1700000000, true, L"Launch", L"Alpha");
    f[L"FieldNote"] = L"dry";
    // Times are stored in milliseconds: 83456 becomes 01:23.456, and the total of 3909000 is 3909
    // s, or 1:05:09.
    f[L"FastestLapTime"] = L"83456";
    f[L"FastestLapNoField"] = L"3";
    f[L"TotalLapNumField"] = L"7";
    f[L"FieldTotalTime"] = L"3909000";
    f[L"FieldMaxSpeed"] = L"123.456";
    // The speed setting counts kinds the other way round: 0 here is the speed range 0 ~ 100.
    f[L"FieldDragType"] = L"0";
    f[L"FieldDragDistanceStart"] = L"0";
    f[L"FieldDragDistance"] = L"100";
    CSportTrack* t = LegacyDocs::track(ann, L"Run", f);

    LegacyCellContext_S ctx;
    loadCategoryNames(&ctx.categoryNames);
    ctx.trackMaps = &CTrackMapDb::getInstance();
    ctx.sport = mgr;
    CUnitSetting metric;
    ctx.units = &metric;
    // Captures ctx by reference, so the same call gives another text once ctx.units points to
    // other units further down.
    auto text = [&](int type) { return legacyCellValue(type, *t, ctx).text; };
    EXPECT_EQ(legacyCellValue(kColMark, *t, ctx).bitmap, kBmpMarked);
    EXPECT_EQ(text(kColAccount), L"Ann");
    // 1700000000 s in UTC, with the seconds that the search text leaves out.
    EXPECT_EQ(text(kColDate), L"2023/11/14 22:13:20");
    EXPECT_EQ(text(kColFastestLap), L"01:23.456 (3/7)");
    EXPECT_EQ(text(kColTotalTime), L"1:05:09");
    EXPECT_EQ(text(kColFieldName), L"Alpha");
    EXPECT_TRUE(legacyCellValue(kColFieldName, *t, ctx).leftAligned);
    EXPECT_EQ(text(kColNote), L"dry");
    const GridCellValue_S speed = legacyCellValue(kColMaxSpeed, *t, ctx);
    EXPECT_TRUE(speed.number);
    EXPECT_EQ(speed.text, L"123.46");
    // ctx.units holds a plain pointer, so this object has to live as long as the context is used.
    // The units are not switched back, and the cells read from here on are made with the imperial
    // setting.
    CUnitSetting imperial;
    imperial.m_nDistanceUnit = CUnitSetting::DIST_IMPERIAL;
    ctx.units = &imperial;
    // 123.456 km/h divided by 1.609344 is 76.712, cut to two decimals by the cell.
    EXPECT_EQ(text(kColMaxSpeed), L"76.71");
    const GridCellValue_S upload = legacyCellValue(kColUpload, *t, ctx);
    EXPECT_EQ(upload.bitmap, kBmpNone);
    EXPECT_EQ(text(kColRacer), L"");

    const GridCellValue_S type = legacyCellValue(kColType, *t, ctx);
    // The race type choices depend on the document: six for this drag run, but two for the
    // roadbooks below.
    ASSERT_EQ(type.combo.items.size(), 6u);
    EXPECT_EQ(type.combo.selected, 4);
    const GridCellValue_S cond = legacyCellValue(kColCondition, *t, ctx);
    // The project's drag types in the order they were added, then the entry for a user-defined
    // one. The km/h text stays even under imperial units, because it follows the unit of the drag
    // type.
    ASSERT_EQ(cond.combo.items.size(), 3u);
    EXPECT_EQ(cond.combo.items[0].first, L"1/4 mile");
    EXPECT_EQ(cond.combo.items[1].first, L"0 ~ 100 km/h");
    EXPECT_EQ(cond.combo.items[2].first, L"User define...");
    EXPECT_EQ(cond.combo.selected, 1);
    EXPECT_EQ(cond.text, L"0 ~ 100 km/h");

    // No drag type matches, no catalogue track, no beacon: the last item, and the beacon texts.
    struct Beacon
    {
        // The stored UsedBcn, the stored UsedManualBcn and the text expected in the field name
        // cell. When the used beacon is "0", the leading asterisk of the manual name decides
        // between the two fallback texts. Hotel is in the catalogue but offline, so it is treated
        // like an unknown name.
        const wchar_t* used;
        const wchar_t* manual;
        const wchar_t* shown;
    } beacons[] = {{L"", L"", L"Temp Beacon"},        {L"0", L"Mine", L"Temp Beacon"},
                   {L"0", L"*Mine", L"Racing Track"}, {L"Nowhere", L"", L"Racing Track"},
                   {L"Hotel", L"", L"Racing Track"},  {L"Bravo", L"", L"Bravo"}};
    for (const Beacon& b : beacons)
    {
        DocFields g = doc(L"RallyRacing", 1700000000, false, L"", b.used);
        g[L"UsedManualBcn"] = b.manual;
        // Matches neither of the two added drag types, so the condition falls to index 2, the
        // user-defined entry.
        g[L"FieldDragType"] = L"2";
        g[L"FieldDragDistance"] = L"100";
        CSportTrack* book = LegacyDocs::track(ann, L"Book", g);
        EXPECT_EQ(legacyCellValue(kColFieldName, *book, ctx).text, b.shown) << b.used << " " << b.manual;
        EXPECT_EQ(legacyCellValue(kColMark, *book, ctx).bitmap, kBmpNotMarked);
        const GridCellValue_S bookType = legacyCellValue(kColType, *book, ctx);
        ASSERT_EQ(bookType.combo.items.size(), 2u);
        EXPECT_EQ(bookType.combo.selected, 1);
        EXPECT_EQ(legacyCellValue(kColCondition, *book, ctx).combo.selected, 2);
        // These documents have no lap fields at all; the cell shows zeros and is not left blank.
        EXPECT_EQ(legacyCellValue(kColFastestLap, *book, ctx).text, L"00:00.000 (0/0)");
    }
}

TEST(LegacyDragTypeText, NamesEachKind)
{
    struct Case
    {
        // Ends in km/h and in seconds are cut, not rounded: 10.6 gives 10, 99.9 gives 99 and 10.9
        // gives 10. Metres follow the same rule, with 201.9 giving 201.
        int kind;
        // Set to 1 for miles. The halvings from 1/2 down to 1/32 are exact as floats and have
        // their own texts; another distance such as 0.3 is written with two decimals.
        float start, end;
        int imperial;
        const wchar_t* text;
    } cases[] = {
        {1, 0, 60, 1, L"0 ~ 60 mph"},     {1, 10.6f, 99.9f, 0, L"10 ~ 99 km/h"},
        {2, 0, 10.9f, 0, L"10 secs"},     {0, 0, 0.03125f, 1, L"1/32 mile"},
        {0, 0, 0.0625f, 1, L"1/16 mile"}, {0, 0, 0.125f, 1, L"1/8 mile"},
        {0, 0, 0.25f, 1, L"1/4 mile"},    {0, 0, 0.5f, 1, L"1/2 mile"},
        {0, 0, 1, 1, L"1 mile"},          {0, 0, 0.3f, 1, L"0.30 mile"},
        {0, 0, 201.9f, 0, L"201 m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacyDragTypeText(c.kind, c.start, c.end, c.imperial), c.text) << c.text;
}
