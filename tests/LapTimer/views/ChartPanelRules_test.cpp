// The chart panel's rules without a window: chooser texts, the closing up of the three lap
// choices, the row labels and value cells of the SPLIT and SECTOR tables, the analysis-mode
// rows, the equal-sector counts, the replay's longest lap, the caption and the data-log lines.

#include "ChartPanelRules.h"

#include <gtest/gtest.h>

using namespace chartpanel;

namespace
{
// The other fields stay zero; a non-zero failed marks the lap as failed.
LapRecord_S lap(int id, double duration, int failed = 0)
{
    LapRecord_S l{};
    l.id = id;
    l.duration = duration;
    l.bFailed = failed;
    return l;
}

std::vector<CString> texts(std::initializer_list<const wchar_t*> list)
{
    std::vector<CString> out;
    for (const wchar_t* t : list)
        out.push_back(t);
    return out;
}
} // namespace

TEST(ChartPanelRules, LapChooserTexts)
{
    // A choice of 1 or 2 puts "C1 - " or "C2 - " in front, and 0 puts nothing. The lap number has
    // at least two digits, and minutes appear only when needed: 83.456 s reads 01:23.456, but 59.1
    // s reads 59.100. A failed lap shows dashes whatever its duration.
    EXPECT_EQ(CString(L"C1 - Lap 03  (01:23.456)"), lapChooserText(1, lap(3, 83.456), false));
    EXPECT_EQ(CString(L"Lap 04  ----"), lapChooserText(0, lap(4, 70.0, 1), false));
    EXPECT_EQ(CString(L"C2 - Lap 12  ----"), lapChooserText(2, lap(12, 70.0, 1), false));
    EXPECT_EQ(CString(L"Lap 01  (59.100) - BEST"), lapChooserText(0, lap(1, 59.1), true));
}

// Zero means no lap chosen. The chosen laps move up in their order and the zeros go to the end:
// {1, 0, 3} becomes {1, 3, 0}.
TEST(ChartPanelRules, ChoicesCloseUpFromTheTop)
{
    struct Case
    {
        int in[3];
        int out[3];
    } cases[] = {
        {{0, 0, 3}, {3, 0, 0}}, {{1, 0, 3}, {1, 3, 0}}, {{0, 2, 3}, {2, 3, 0}},
        {{0, 2, 0}, {2, 0, 0}}, {{1, 2, 3}, {1, 2, 3}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Compacting works in place, so it gets a copy and the table stays as written.
        int v[3] = {c.in[0], c.in[1], c.in[2]};
        compactLapChoices(v);
        EXPECT_EQ(c.out[0], v[0]);
        EXPECT_EQ(c.out[1], v[1]);
        EXPECT_EQ(c.out[2], v[2]);
    }
}

TEST(ChartPanelRules, GateChooserAndSegments)
{
    // A first gate of type 0 is start and finish in one, "S/F"; type 1 is a start only, "S". A
    // gate of type 2 gets no entry, so three gates give two texts in the second case.
    EXPECT_EQ(texts({L"S/F", L"S1", L"S2"}), gateChooserTexts(std::vector<int>{0, 3, 3}));
    EXPECT_EQ(texts({L"S", L"S1"}), gateChooserTexts(std::vector<int>{1, 3, 2}));
    Beacon_S gates[4] = {};
    gates[0].type = 1;
    gates[3].type = 2;
    // With a separate start and finish, four gates bound three segments. Once the first gate is
    // type 0 the lap closes on it, which adds a fourth.
    EXPECT_EQ(3, gateSegments(gates, 4));
    gates[0].type = 0;
    EXPECT_EQ(4, gateSegments(gates, 4));
    EXPECT_EQ(0, gateSegments(gates, 0));
}

TEST(ChartPanelRules, CircuitAndDragRowLabels)
{
    // Each split runs from the start, each sector from the gate before it; the last one ends at F.
    // With a single segment both tables show the same "S-F".
    EXPECT_EQ(texts({L"S-1", L"S-2", L"S-F"}), circuitSplitLabels(3));
    EXPECT_EQ(texts({L"S-1", L"1-2", L"2-F"}), circuitSectorLabels(3));
    EXPECT_EQ(texts({L"S-F"}), circuitSplitLabels(1));
    EXPECT_EQ(texts({L"S-F"}), circuitSectorLabels(1));

    SplitRecord_S splits[2] = {}, sectors[2] = {};
    splits[0].distance = 0.1;
    splits[1].distance = 0.2;
    sectors[0].distance = 0.1;
    sectors[1].distance = 0.1;
    // Distances are in kilometres and shown in metres. A split's distance is counted from the
    // start, a sector's is its own length, so the sector labels add them up: 0.1 and 0.1 give
    // 0-100 and 100-200.
    EXPECT_EQ(texts({L"0-100", L"0-200"}), dragSplitLabels(0, 0, splits, 2));
    EXPECT_EQ(texts({L"0-100", L"100-200"}), dragSectorLabels(0, 0, sectors, 2));
    // Feet, rounded by adding a half and truncating: 328.08 and 656.17.
    EXPECT_EQ(texts({L"0-328", L"0-656"}), dragSplitLabels(0, 1, splits, 2));
    EXPECT_EQ(texts({L"0-328", L"328-656"}), dragSectorLabels(0, 1, sectors, 2));

    splits[0].MinSpd = 0;
    splits[0].MaxSpd = 100;
    splits[1].MinSpd = 100;
    splits[1].MaxSpd = 200;
    // Type 1 labels a row by its speed range instead of its distance. In mph, 100 and 200 km/h
    // become 62 and 124.
    EXPECT_EQ(texts({L"0-100", L"100-200"}), dragSplitLabels(1, 0, splits, 2));
    EXPECT_EQ(texts({L"0-62", L"62-124"}), dragSplitLabels(1, 1, splits, 2));
    EXPECT_EQ(texts({L"0-100", L"100-200"}), dragSectorLabels(1, 0, splits, 2));

    const std::vector<CString> quarter = texts({L"60 ft", L"330 ft", L"1/8 mi", L"1000 ft", L"1/4 mi"});
    // Type 3 has fixed labels: neither the records, here null, nor the unit plays a part.
    EXPECT_EQ(quarter, dragSplitLabels(3, 0, nullptr, 5));
    EXPECT_EQ(quarter, dragSectorLabels(3, 1, nullptr, 5));
}

TEST(ChartPanelRules, ValueCellsAndDifferences)
{
    const std::vector<double> values[3] = {{30.123, 61.0}, {30.123, 60.5}, {31.0, 62.25}};
    std::vector<CString> out[3];
    formatValueColumns(values, 3, false, out);
    EXPECT_EQ(texts({L"30.123", L"01:01.000"}), out[0]);
    EXPECT_EQ(texts({L"31.000", L"01:02.250"}), out[2]);
    // In difference mode the first column keeps its times and the others show their distance from
    // it with a sign: 60.5 - 61.0 gives -00.500. A difference of zero has no sign.
    formatValueColumns(values, 3, true, out);
    EXPECT_EQ(texts({L"30.123", L"01:01.000"}), out[0]);
    EXPECT_EQ(texts({L"00.000", L"-00.500"}), out[1]);
    EXPECT_EQ(texts({L"+00.877", L"+01.250"}), out[2]);
    // The second column still holds texts from the call before; with one lap it has to be emptied.
    formatValueColumns(values, 1, true, out);
    EXPECT_TRUE(out[1].empty());
}

TEST(ChartPanelRules, GateTableValuesPerLap)
{
    std::vector<SplitRecord_S> lists[3];
    for (double d : {10.0004, 20.0006, 30.5})
    {
        SplitRecord_S s{};
        s.duration = d;
        lists[0].push_back(s);
    }
    SplitRecord_S s{};
    s.duration = 11.0;
    lists[1].push_back(s);
    std::vector<double> split[3], sector[3];
    gateTableValues(lists, 2, 3, split, sector);
    // The split values keep their full precision; only the sector calculation rounds.
    EXPECT_EQ((std::vector<double>{10.0004, 20.0006, 30.5}), split[0]);
    // Sectors between durations rounded to the millisecond: 20.001 - 10.000.
    EXPECT_NEAR(10.001, sector[0][1], 1e-9);
    // 30.500 - 20.001, again from the rounded durations.
    EXPECT_NEAR(10.499, sector[0][2], 1e-9);
    // A short list leaves its other rows 0; the third lap is not there.
    EXPECT_EQ((std::vector<double>{11.0, 0.0, 0.0}), split[1]);
    EXPECT_TRUE(split[2].empty());
}

TEST(ChartPanelRules, EqualSectorCountsAndTheLongestRemainingLap)
{
    // Both ends of the range 1 to 30 are accepted.
    for (int v : {1, 4, 30})
        EXPECT_TRUE(equalSectorsAccepted(v)) << v;
    for (int v : {0, -1, 31})
        EXPECT_FALSE(equalSectorsAccepted(v)) << v;

    // Each part holds whether it takes part, its duration and the time already played. The
    // remaining times are 40 and 41 s, so index 2 wins; the middle one has 99 s left but is
    // switched off.
    ReplayLapPart_S parts[3] = {{true, 60.0, 20.0}, {false, 99.0, 0.0}, {true, 62.0, 21.0}};
    double rest = 0;
    EXPECT_EQ(2, longestRemainingLap(parts, 3, &rest));
    EXPECT_DOUBLE_EQ(41.0, rest);
    ReplayLapPart_S none[1] = {{true, 10.0, 10.0}};
    // A lap played to its end does not count as remaining: the index is -1, and the rest is set to
    // 0 instead of keeping the 41 from before.
    EXPECT_EQ(-1, longestRemainingLap(none, 1, &rest));
    EXPECT_EQ(0.0, rest);
}

TEST(ChartPanelRules, TraceCaption)
{
    // One session is changed step by step, so each check builds on the fields set above it. With a
    // map id the catalogue name is shown, but a session name that starts with '*' stays as it is.
    SessList_S s;
    s.sName = L"Ring";
    s.mapId = 7;
    EXPECT_EQ(CString(L"Catalogue Ring"), traceCaption(s, L"Catalogue Ring", L"", false));
    s.sName = L"*Mine";
    EXPECT_EQ(CString(L"*Mine"), traceCaption(s, L"Catalogue Ring", L"", false));
    s.raceType = RACE_DRAG;
    s.dragType = 3;
    s.mapId = 0;
    // A drag session of type 3 without a map is captioned by its distance, even though the session
    // still has a name.
    EXPECT_EQ(CString(L"0-1/4 mile"), traceCaption(s, L"", L"", false));
    s.dragType = 0;
    EXPECT_EQ(CString(L"100 km/h - *Mine"), traceCaption(s, L"", L"100 km/h - *Mine", false));
    s.sName = L"Strip";
    s.mapId = 3;
    // With a map, the last argument chooses between the catalogue name and the condition text.
    // When the condition text is empty, as in the last of these checks, the name is shown after
    // all.
    EXPECT_EQ(CString(L"Cat"), traceCaption(s, L"Cat", L"cond", false));
    EXPECT_EQ(CString(L"cond"), traceCaption(s, L"Cat", L"cond", true));
    s.dragType = 2;
    EXPECT_EQ(CString(L"Strip"), traceCaption(s, L"Strip", L"", true));

    DragCondition_S c{};
    // The fraction is cut off, not rounded: 100.9 reads as 100 km/h, and as 62 mph although it is
    // about 62.7.
    c.v1 = 100.9;
    s.unit = 0;
    EXPECT_EQ(CString(L"100 km/h - Strip"), sessionConditionCaption(s, &c));
    c.unit = 1;
    s.unit = 1;
    EXPECT_EQ(CString(L"62 mph - Strip"), sessionConditionCaption(s, &c));
    // Without a condition the speed is 0 and the unit comes from the session.
    EXPECT_EQ(CString(L"0 mph - Strip"), sessionConditionCaption(s, nullptr));
}

TEST(ChartPanelRules, DataLogSummaryEndsInUtcAndRoundsTheDistance)
{
    SessList_S s;
    s.startDateTime = L"2023/11/15 06:13:20";
    s.startTime = 1700000000; // 2023-11-14 22:13:20 UTC
    // Minutes: 480 is eight hours, which turns 22:13:20 UTC into the 06:13:20 of the start text.
    s.timezone = 480;
    s.duration = 3725.9;
    s.strTotalTime = L"1:02:05";
    s.distance = 12.3456;
    s.nHz = 10;
    std::vector<CString> labels, values;
    dataLogSummary(s, true, &labels, &values);
    ASSERT_EQ(5u, labels.size());
    EXPECT_EQ(CString(L"Start Time: \r\n"), labels[0]);
    EXPECT_EQ(CString(L"End Time: \r\n"), labels[1]);
    EXPECT_EQ(CString(L"Hz: \r\n"), labels[4]);
    ASSERT_EQ(5u, values.size());
    EXPECT_EQ(CString(L"2023/11/15 06:13:20\r\n"), values[0]);
    // Start plus 3725 whole seconds, or 1:02:05; the remaining 0.9 s is dropped, so it reads 25
    // and not 26.
    EXPECT_EQ(CString(L"2023/11/15 07:15:25\r\n"), values[1]);
    // 12.3456 km is 12345.6 m, rounded up.
    EXPECT_EQ(CString(L"12346 m"), values[3]);
    EXPECT_EQ(CString(L"10"), values[4]);
    // The same vectors are passed again and must be refilled, not added to, or the entry read
    // below would still be the metres.
    dataLogSummary(s, false, &labels, &values);
    EXPECT_EQ(CString(L"40504 ft"), values[3]);
}
