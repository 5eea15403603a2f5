// The session tree's and list's filters and the lookups by key, on one table of twenty sessions
// whose texts include quotes, LIKE wildcards and SQL fragments.

#include "SessListFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Ids = std::vector<int>;

// One row of the shared table. Pointers are used instead of CString so that a missing text can be
// told from an empty one.
struct FixtureRow
{
    int raceType;
    // Above 0 is a track id. 0 and negative values both stand for no track, but the lookups by key
    // still tell them apart.
    int mapId;
    const wchar_t* sName; // null: the column holds NULL
    int mark;
    const wchar_t* markName; // null: the column holds NULL
    int uid;
    const wchar_t* driver;
    const wchar_t* desc; // null: the column holds NULL
    const wchar_t* folderName;
    // Rows that leave this out get the default. Rows 3 and 6 set their own, one with a quote and
    // one empty.
    const wchar_t* userName = L"--";
};

// Rows get ids 1 to 20 in this order.
// clang-format off
const FixtureRow kRows[] = {
    /* 1*/ {0,  5, L"Zandvoort",   1, L"Fast",        7, L"Ann",       L"dry",       L"a.trk"},
    /* 2*/ {1,  5, L"Zandvoort",   1, L"Fast",        7, L"BOB SMITH", L"wet 50%",   L"b.trk"},
    /* 3*/ {2,  9, L"Spa",         0, L"Fast",        0, L"carl",      L"",          L"c.trk", L"web'user"},
    /* 4*/ {3,  0, L"*Home Track", 1, L"",            0, L"O'Neil",    L"100% fun",  L"a.trk"},
    /* 5*/ {0,  0, L"*Home Track", 1, nullptr,        8, L"x_y",       L"note",      L"e.trk"},
    /* 6*/ {0, -3, L"*Home Track", 0, nullptr,        0, L"",          nullptr,      L"",      L""},
    /* 7*/ {4,  0, L"0-100 km/h",  1, L"Launch",      7, L"Ann",       L"",          L"g.trk"},
    /* 8*/ {4,  0, L"0-100 km/h",  0, L"Launch",      0, L"Dan",       L"",          L"h.trk"},
    /* 9*/ {4,  0, L"1/4 mile",    1, L"' OR 1=1 --", 0, L"Eve",       L"",          L"i.trk"},
    /*10*/ {4,  9, L"1/4 mile",    1, L"",            0, L"Eve",       L"",          L"j.trk"},
    /*11*/ {5,  0, L"",            1, L"Logs",        8, L"Ann",       L"",          L"k.trk"},
    /*12*/ {5,  0, L"",            0, L"",            0, L"Finn",      L"",          L"l.trk"},
    /*13*/ {6,  0, L"Rally A",     1, L"Stage%",      0, L"Gus",       L"",          L"m.trk"},
    /*14*/ {6,  0, L"Rally A",     1, L"Stage1",      0, L"Gus",       L"",          L"n.trk"},
    /*15*/ {1, 12, L"Monza",       1, L"Fast",        9, L"100%",      L"a_b",       L"o.trk"},
    /*16*/ {2, 12, L"Monza",       1, L"Slow",        9, L"Hal",       L"axb",       L"p.trk"},
    /*17*/ {3,  5, L"Zandvoort",   0, L"",            0, L"Ivy",       L"",          L"q.trk"},
    /*18*/ {0,  0, nullptr,        0, L"",            0, L"Jo",        L"",          L"r.trk"},
    /*19*/ {1,  0, L"",            1, L"fast",        0, L"Kim",       L"",          L"s.trk"},
    /*20*/ {0,  9, L"Spa",         1, L"Slow",        0, L"Lee",       L"say \"x\"", L"t.trk"},
};
// clang-format on

class SessListFilterTest : public sesslisttest::StoreTest
{
protected:
    // Loads the table in two steps, because the session record has no way to say NULL: null texts
    // go in as empty strings and are then set to NULL with plain SQL.
    void SetUp() override
    {
        StoreTest::SetUp();
        std::vector<SessList_S> rows;
        for (const FixtureRow& r : kRows)
        {
            SessList_S s;
            s.raceType = r.raceType;
            s.mapId = r.mapId;
            s.sName = r.sName ? r.sName : L"";
            s.mark = r.mark;
            s.markName = r.markName ? r.markName : L"";
            s.uid = r.uid;
            s.driver = r.driver;
            s.desc = r.desc ? r.desc : L"";
            s.folderName = r.folderName;
            s.userName = r.userName;
            rows.push_back(s);
        }
        // The order of the array decides the ids, and the expected lists in the tests below are
        // written in those ids. A new row therefore belongs at the end.
        ASSERT_TRUE(store()->insertSessions(rows.data(), static_cast<int>(rows.size())));
        // These ids repeat by hand where the table above has nullptr, so moving a row means
        // changing them too.
        rawExec("UPDATE SessList SET markName=NULL WHERE id IN (5,6);"
                "UPDATE SessList SET sName=NULL WHERE id=18;"
                "UPDATE SessList SET desc=NULL WHERE id=6;");
        ASSERT_EQ(store()->countAllSessions(), 20);
    }
};

using Count = std::function<int()>;
using Query = std::function<void(SessList_S*, int)>;

// A count and its query with the same arguments must agree with the expected ids, and the query
// must keep to its bound: exactly maxCount records written, the ones after left as they were.
void expectCountAndQuery(const Count& count, const Query& query, const Ids& expected)
{
    // The expected list gives both the count and the order in which the query must return the
    // rows.
    const int n = static_cast<int>(expected.size());
    EXPECT_EQ(count(), n);

    // The array size and the bound are passed separately, so a query that writes past its bound
    // hits a record that is still inside the array and can be checked. The id -1 marks a record as
    // untouched.
    const auto run = [&](int slots, int maxCount) {
        std::vector<SessList_S> out(static_cast<size_t>(slots));
        for (SessList_S& s : out)
            s.id = -1;
        query(out.data(), maxCount);
        Ids ids;
        for (const SessList_S& s : out)
            ids.push_back(s.id);
        return ids;
    };
    // An exact fit. With nothing expected, this passes an empty array and a bound of 0.
    EXPECT_EQ(run(n, n), expected);

    // Room for more than there are: the extra records keep their contents.
    Ids padded = expected;
    padded.push_back(-1);
    padded.push_back(-1);
    // For {1, 5, 6, 18, 20} this asks for seven records and must get those five followed by two
    // untouched ones.
    EXPECT_EQ(run(n + 2, n + 2), padded);

    // With a single match the reduced bound would be 0, which is covered below.
    if (n > 1)
    {
        Ids first = expected;
        // For the same five ids and a bound of 4, the result must be {1, 5, 6, 18, -1}: the first
        // rows in order, with the last slot untouched.
        first.back() = -1;
        EXPECT_EQ(run(n, n - 1), first);
    }
    // A bound of 0 or less, or no array: nothing written.
    EXPECT_EQ(run(1, 0), Ids{-1});
    EXPECT_EQ(run(1, -5), Ids{-1});
    // The positive bound makes the missing array the only reason to return early.
    query(nullptr, 5);
}

// The race type always applies. The other conditions are added only when set, and a row must then
// meet them all: the last two cases differ only in the search text, and the row is lost when that
// does not match.
TEST_F(SessListFilterTest, RaceTypeFilter)
{
    struct Case
    {
        int raceType;
        int mapId;
        // False means marked and unmarked rows alike, not only the unmarked ones.
        bool marked;
        // An empty text means any mark name, so this filter cannot ask for the rows without one.
        const wchar_t* markName;
        // The columns searched include driver, desc and userName, and a match in one of them is
        // enough: "ann" finds row 11 by its driver, "10%" row 4 by its desc.
        const wchar_t* search;
        Ids expected;
    };
    const Case cases[] = {
        {0, 0, false, L"", L"", {1, 5, 6, 18, 20}},
        {0, 5, false, L"", L"", {1}},
        {0, -3, false, L"", L"", {1, 5, 6, 18, 20}}, // a negative track id is no condition
        {1, 0, true, L"", L"", {2, 15, 19}},
        {1, 0, false, L"Fast", L"", {2, 15}}, // mark names compare exactly: not "fast"
        {2, 0, false, L"Fast", L"", {3}},     // the name counts without the mark
        {2, 0, true, L"Fast", L"", {}},
        {4, 0, true, L"' OR 1=1 --", L"", {9}}, // quotes in a mark name are text
        {6, 0, true, L"Stage%", L"", {13}},     // so is a percent sign
        {7, 0, false, L"", L"", {}},
        {5, 0, false, L"", L"ann", {11}}, // letters in either case, anywhere
        {1, 0, false, L"", L"bob", {2}},
        {1, 0, false, L"", L"50%", {2}},
        {3, 0, false, L"", L"10%", {4}}, // the user's % is a wildcard: "100% fun"
        {1, 0, false, L"", L"00%", {15}},
        {2, 0, false, L"", L"a_b", {16}}, // and _ any one character: "axb"
        {2, 0, false, L"", L"'", {3}},    // a quote is found in userName
        {0, 0, false, L"", L"\"x\"", {20}},
        {0, 0, false, L"", L"') OR 1=1 --", {}},
        {0, 9, true, L"Slow", L"lee", {20}},
        {0, 9, true, L"Slow", L"ann", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "raceType " << c.raceType << " mapId " << c.mapId << " marked "
                                        << c.marked << " markName '" << plat::wideToUtf8(c.markName)
                                        << "' search '" << plat::wideToUtf8(c.search) << "'");
        // The count and the query get the same arguments, so a condition built differently in the
        // two shows up as a mismatch.
        expectCountAndQuery(
            [&] {
                return store()->countSessionsOfRaceType(c.raceType, c.mapId, c.marked, c.markName, c.search);
            },
            [&](SessList_S* out, int max) {
                store()->querySessionsOfRaceType(out, max, c.raceType, c.mapId, c.marked, c.markName,
                                                 c.search);
            },
            c.expected);
    }
}

// Takes race types 0 to 3 together and otherwise filters as the race type test does. Rows 7 to 14
// have types 4 to 6 and must never appear, not even row 10, which has a track id.
TEST_F(SessListFilterTest, CircuitFilter)
{
    struct Case
    {
        int mapId;
        bool marked;
        const wchar_t* markName;
        const wchar_t* search;
        Ids expected;
    };
    const Case cases[] = {
        {0, false, L"", L"", {1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 19, 20}},
        {5, false, L"", L"", {1, 2, 17}},
        {12, true, L"", L"", {15, 16}},
        {0, true, L"Fast", L"", {1, 2, 15}},
        {0, false, L"Fast", L"", {1, 2, 3, 15}},
        {0, false, L"", L"o'neil", {4}},
        {0, false, L"", L"%", {1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 19, 20}},
        {9, false, L"", L"carl", {3}},
        {0, true, L"Fast' OR '1'='1", L"", {}},
    };
    // A search for "%" returns the same twelve rows as no search. Row 6 is among them although its
    // desc is NULL, so a missing text in one column must not drop the row.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "mapId " << c.mapId << " marked " << c.marked << " markName '"
                     << plat::wideToUtf8(c.markName) << "' search '" << plat::wideToUtf8(c.search) << "'");
        expectCountAndQuery(
            [&] { return store()->countCircuitSessions(c.mapId, c.marked, c.markName, c.search); },
            [&](SessList_S* out, int max) {
                store()->queryCircuitSessions(out, max, c.mapId, c.marked, c.markName, c.search);
            },
            c.expected);
    }
}

// Drag sessions are picked by condition name instead of track, without a search text. The mark
// name only counts when marked is set, which differs from the two filters above.
TEST_F(SessListFilterTest, DragFilter)
{
    struct Case
    {
        // An empty text means every drag condition.
        const wchar_t* sName;
        bool marked;
        const wchar_t* markName;
        Ids expected;
    };
    const Case cases[] = {
        {L"", false, L"", {7, 8, 9, 10}},
        {L"0-100 km/h", false, L"Launch", {7, 8}}, // a mark name alone is no condition here
        {L"0-100 km/h", true, L"", {7}},
        {L"0-100 km/h", true, L"Launch", {7}},
        {L"", true, L"", {7, 9, 10}},
        {L"", true, L"' OR 1=1 --", {9}},
        {L"1/4 mile", true, L"Launch", {}},
        {L"x' OR '1'='1", false, L"", {}},
        {L"1/4%", false, L"", {}}, // condition names compare exactly
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sName '" << plat::wideToUtf8(c.sName) << "' marked " << c.marked
                                        << " markName '" << plat::wideToUtf8(c.markName) << "'");
        expectCountAndQuery([&] { return store()->countDragSessions(c.sName, c.marked, c.markName); },
                            [&](SessList_S* out, int max) {
                                store()->queryDragSessions(out, max, c.sName, c.marked, c.markName);
                            },
                            c.expected);
    }
}

// Checks the numbers and names shown for marks, and that both agree with the list filters. Only
// marked rows count, so row 3 adds nothing to "Fast" although it has that name.
TEST_F(SessListFilterTest, MarkCountsAndNames)
{
    struct Case
    {
        int raceType; // -1: the circuit categories together
        const wchar_t* markName;
        int expected;
    };
    // An empty name counts every marked row, whatever its name. The 8 for the circuit types are
    // rows 1, 2, 4, 5, 15, 16, 19 and 20, including the empty name of row 4 and the NULL of row 5.
    // "Stage_" gives 0 because names are compared exactly, where a pattern would match both rally
    // rows.
    const Case counts[] = {
        {4, L"", 3},
        {4, L"Launch", 1},
        {6, L"Stage%", 1},
        {6, L"Stage_", 0},
        {6, L"", 2},
        {5, L"", 1},
        {-1, L"", 8},
        {-1, L"Fast", 3},
        {-1, L"Slow", 2},
        {-1, L"fast", 1},
        {-1, L"' OR 1=1 --", 0},
    };
    for (const Case& c : counts)
    {
        SCOPED_TRACE(testing::Message()
                     << "raceType " << c.raceType << " '" << plat::wideToUtf8(c.markName) << "'");
        EXPECT_EQ(c.raceType < 0 ? store()->countMarkedCircuitSessions(c.markName)
                                 : store()->countMarkedSessions(c.raceType, c.markName),
                  c.expected);
    }

    // The missing name (NULL) and the empty one each give an empty entry; then ascending order.
    std::vector<CString> circuit;
    store()->queryCircuitMarkNames(&circuit);
    // Each name comes once, although three marked rows are called "Fast". The order goes by
    // character code, so "fast" follows "Slow". The first entry is the NULL of row 5 and the
    // second the empty name of row 4.
    EXPECT_EQ(circuit, (std::vector<CString>{L"", L"", L"Fast", L"Slow", L"fast"}));
    std::vector<CString> drag;
    store()->queryMarkNames(4, &drag);
    // The only empty entry comes from row 10, as no drag row has a NULL name. Row 8 is unmarked
    // and adds nothing.
    EXPECT_EQ(drag, (std::vector<CString>{L"", L"' OR 1=1 --", L"Launch"}));

    // The number beside a mark node is the number of rows the list shows for it.
    for (const CString& name : circuit)
        EXPECT_EQ(store()->countMarkedCircuitSessions(name),
                  store()->countCircuitSessions(0, true, name, L""));
    // The empty name gives 3 on both sides, since both calls read it as any name. "Launch" gives 1
    // on both, because row 8 is not marked.
    for (const CString& name : drag)
        EXPECT_EQ(store()->countMarkedSessions(4, name),
                  store()->countSessionsOfRaceType(4, 0, true, name, L""));

    // The lists are appended to, never emptied first.
    std::vector<CString> twice{L"first"};
    store()->queryMarkNames(6, &twice);
    store()->queryMarkNames(6, &twice);
    EXPECT_EQ(twice, (std::vector<CString>{L"first", L"Stage%", L"Stage1", L"Stage%", L"Stage1"}));
    store()->queryMarkNames(7, &twice);
    // No session has type 7, so the list keeps the five entries it had.
    EXPECT_EQ(twice.size(), 5u);
    // A missing list must simply be accepted.
    store()->queryMarkNames(6, nullptr);
}

// These lookups compare a single key and mostly ignore the race type. Each helper pairs a count
// with its query for the same key, so both go through the same checks as the filters.
TEST_F(SessListFilterTest, LookupsByKey)
{
    // The inner lambdas copy the key, because they run after the helper has returned. The helpers
    // capture nothing, so store() must stay callable without a fixture object.
    const auto ofMap = [](int mapId) -> std::pair<Count, Query> {
        return {[=] { return store()->countSessionsOfMap(mapId); },
                [=](SessList_S* out, int max) { store()->querySessionsOfMap(mapId, out, max); }};
    };
    // Only the pointer is copied here, which is fine for string literals as they live as long as
    // the program.
    const auto ofName = [](const wchar_t* sName) -> std::pair<Count, Query> {
        return {[=] { return store()->countSessionsOfUnmappedTrack(sName); },
                [=](SessList_S* out, int max) { store()->querySessionsOfUnmappedTrack(out, max, sName); }};
    };
    const auto ofUser = [](int uid) -> std::pair<Count, Query> {
        return {[=] { return store()->countSessionsOfUser(uid); },
                [=](SessList_S* out, int max) { store()->querySessionsOfUser(uid, out, max); }};
    };
    // Needs both a circuit race type and a track id above 0. Row 10 fails on its type, row 6 on
    // its id of -3.
    const auto withTrack = std::pair<Count, Query>{
        [] { return store()->countCircuitSessionsWithTrack(); },
        [](SessList_S* out, int max) { store()->queryCircuitSessionsWithTrack(out, max); }};
    // Here 0 and -3 are ordinary keys that match exactly, whereas the filters read them as no
    // condition. In the same way uid 0 returns the thirteen rows with that value. The name lookup
    // also requires track id 0, so "Zandvoort" finds nothing, and row 6 is missing from "*Home
    // Track".
    const std::vector<std::pair<const char*, std::pair<std::pair<Count, Query>, Ids>>> cases = {
        {"map 5", {ofMap(5), {1, 2, 17}}},
        {"map 9", {ofMap(9), {3, 10, 20}}},
        {"map 0", {ofMap(0), {4, 5, 7, 8, 9, 11, 12, 13, 14, 18, 19}}},
        {"map -3", {ofMap(-3), {6}}},
        {"map 404", {ofMap(404), {}}},
        {"*Home Track", {ofName(L"*Home Track"), {4, 5}}},
        {"empty name", {ofName(L""), {11, 12, 19}}}, // NULL (18) never matches
        {"mapped name", {ofName(L"Zandvoort"), {}}},
        {"quoted name", {ofName(L"x' OR '1'='1"), {}}},
        {"uid 7", {ofUser(7), {1, 2, 7}}},
        {"uid 8", {ofUser(8), {5, 11}}},
        {"uid 0", {ofUser(0), {3, 4, 6, 8, 9, 10, 12, 13, 14, 17, 18, 19, 20}}},
        {"circuit with track", {withTrack, {1, 2, 3, 15, 16, 17, 20}}},
    };
    for (const auto& [what, c] : cases)
    {
        SCOPED_TRACE(what);
        // c.first holds the count and the query, c.second the expected ids.
        expectCountAndQuery(c.first.first, c.first.second, c.second);
    }
}

TEST_F(SessListFilterTest, CircuitTrackIdsComeOnceEach)
{
    // Drag session 10 has track 9 too; session 6's negative id is no track.
    ASSERT_EQ(store()->countCircuitMapIds(), 3);
    // One slot more than the bound passed below, to show that the query stops there.
    std::vector<int> ids(4, -1);
    store()->queryCircuitMapIds(ids.data(), 3);
    // The order of the ids is left open, so they are sorted before comparing. The spare slot stays
    // out of the sort, as its -1 would otherwise move to the front.
    std::sort(ids.begin(), ids.begin() + 3);
    EXPECT_EQ(ids, (std::vector<int>{5, 9, 12, -1}));

    std::vector<int> bounded(2, -1);
    store()->queryCircuitMapIds(bounded.data(), 1);
    // Which of the three ids comes first is not fixed, only that one was written.
    EXPECT_NE(bounded[0], -1);
    EXPECT_EQ(bounded[1], -1);
    store()->queryCircuitMapIds(bounded.data(), 0);
    // Reached only if the call before it accepted a bound of 0. Neither call has anything to
    // write, so returning normally is the whole check.
    store()->queryCircuitMapIds(nullptr, 3);
}

// Several sessions can share a folder name, and the highest id wins: "a.trk" belongs to rows 1 and
// 4 and gives 4. An empty name is looked up like any other and finds row 6.
TEST_F(SessListFilterTest, FolderNameGivesTheNewestRowOfThatName)
{
    struct Case
    {
        const wchar_t* folderName;
        int expected; // -1: the record is left as it was
    };
    const Case cases[] = {{L"a.trk", 4}, {L"t.trk", 20}, {L"", 6}, {L"zz.trk", -1}, {L"' OR 1=1 --", -1}};
    for (const Case& c : cases)
    {
        SessList_S s;
        // Shows afterwards whether the record was written, since a lookup without a match has no
        // other way to report it here.
        s.id = -1;
        store()->querySessionByFolderName(c.folderName, &s);
        EXPECT_EQ(s.id, c.expected) << plat::wideToUtf8(c.folderName);
    }
    EXPECT_EQ(row(4).desc, L"100% fun");
    store()->querySessionByFolderName(L"a.trk", nullptr);
}

// When the database cannot be opened, counts must be 0 and output arguments must keep their
// contents, so callers see the same as for an empty table.
TEST_F(SessListFilterTest, AnUnreachableStoreGivesEmptyResults)
{
    // SQLite creates a missing file but not missing folders, and here even the parent folder does
    // not exist.
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace + "/missing/deeper")));
    // Must follow the new location, so that the store works out its path from it and no longer
    // reads the filled table.
    store()->initPath();
    EXPECT_EQ(store()->countCircuitSessions(0, false, L"", L""), 0);
    EXPECT_EQ(store()->countSessionsOfMap(5), 0);
    SessList_S s;
    s.id = -1;
    store()->queryCircuitSessions(&s, 1, 0, false, L"", L"");
    store()->querySessionByFolderName(L"a.trk", &s);
    EXPECT_EQ(s.id, -1);
    std::vector<CString> names{L"kept"};
    store()->queryCircuitMarkNames(&names);
    // The entry that was there is neither removed nor joined by another.
    EXPECT_EQ(names.size(), 1u);
}
} // namespace
