/*
 * Checks the rules behind the beacon page: which gate tools and buttons a session allows, its
 * title, the data log lines, the layout and the sessions to draw. The functions take a session row
 * plus a few facts and return plain values, so the tests need neither a window nor a database. The
 * race type decides most: 4 is a drag run, 5 a data log and 6 a roadbook, while 0 and 1 serve as
 * circuit sessions.
 */
#include "BeaconPageRules.h"

#include "LangString.h"

#include <gtest/gtest.h>

namespace
{
// The defaults describe a user's own track: a name with an asterisk and no catalogue map. Id 5 is
// what the session list test expects back.
SessList_S session(int raceType, const wchar_t* sName = L"*Mine", int mapId = 0)
{
    SessList_S s;
    s.id = 5;
    s.raceType = raceType;
    s.sName = sName;
    s.mapId = mapId;
    return s;
}

std::vector<bool> tools(const BeaconPageControls_S& c)
{
    return {c.gateTools[0], c.gateTools[1], c.gateTools[2], c.gateTools[3]};
}

TEST(BeaconPageRulesTest, GateTypesPresentBlockTheirTools)
{
    // The number before the first comma is the gate type. A start/finish gate rules out a separate
    // start or finish and the reverse holds too, while splits may repeat. Lines that do not parse
    // are skipped, so "12" does not count as type 1.
    struct Case
    {
        std::vector<CString> lines;
        std::vector<bool> tools; // start/finish, start, finish, split
    } cases[] = {
        {{}, {true, true, true, true}},
        {{L"0, 25.0, 121.0, 25.0, 121.001, 90.0"}, {false, false, false, true}},
        {{L"1, 25.0, 121.0, 25.0, 121.001, 90.0"}, {false, false, true, true}},
        {{L"2, 25.0, 121.0, 25.0, 121.001, 90.0"}, {false, true, false, true}},
        {{L"3, 25.0, 121.0, 25.0, 121.001, 90.0", L"3, 1, 1, 1, 1, 1"}, {true, true, true, true}},
        {{L"1, 1, 1, 1, 1, 1", L"2, 1, 1, 1, 1, 1"}, {false, false, false, true}},
        {{L"garbage", L"", L"12"}, {true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        BeaconPageFacts_S facts;
        facts.hasSession = true;
        facts.gateLines = c.lines;
        EXPECT_EQ(tools(beaconPageControls(session(1), facts)), c.tools) << c.lines.size();
    }
    // Left uninitialised, so the calls below must set the four flags themselves.
    bool out[4];
    for (int race : {4, 5, 6})
    {
        gateToolAvailability(true, race, {}, out);
        EXPECT_FALSE(out[0] || out[1] || out[2] || out[3]) << race;
    }
    // With the first argument false even the split tool is off, which no gate line blocks.
    gateToolAvailability(false, 0, {}, out);
    EXPECT_FALSE(out[3]);
}

TEST(BeaconPageRulesTest, RaceTypesDecideTheControls)
{
    BeaconPageFacts_S facts;
    facts.hasSession = true;
    facts.showComparisonChecked = false;

    const BeaconPageControls_S circuit = beaconPageControls(session(0), facts);
    EXPECT_TRUE(circuit.showComparisonChecked) << "re-checked on every refresh";
    EXPECT_TRUE(circuit.setTrackImageShown);
    EXPECT_FALSE(circuit.setTrackImageEnabled) << "no catalogue map nearby";
    EXPECT_FALSE(circuit.exportRoadbookEnabled);
    EXPECT_FALSE(circuit.adjustTraceEnabled);
    EXPECT_FALSE(circuit.recoverTraceShown);

    // Drag runs and data logs keep session editing but none of the trace tools.
    for (int race : {4, 5})
    {
        const BeaconPageControls_S c = beaconPageControls(session(race), facts);
        EXPECT_TRUE(c.editSessionEnabled);
        EXPECT_FALSE(c.showComparisonEnabled || c.showComparisonChecked || c.adjustTraceEnabled ||
                     c.recoverTraceEnabled || c.dragViewEnabled || c.setTrackImageShown ||
                     c.exportRoadbookEnabled)
            << race;
    }
    // A roadbook reverses this: the session cannot be edited, but it can be exported and the view
    // dragged.
    const BeaconPageControls_S roadbook = beaconPageControls(session(6), facts);
    EXPECT_FALSE(roadbook.showComparisonEnabled || roadbook.showComparisonChecked ||
                 roadbook.adjustTraceEnabled || roadbook.recoverTraceEnabled || roadbook.editSessionEnabled ||
                 roadbook.setTrackImageShown);
    EXPECT_TRUE(roadbook.exportRoadbookEnabled);
    EXPECT_TRUE(roadbook.dragViewEnabled);
}

TEST(BeaconPageRulesTest, CircuitTrackDecidesAdjustRecoverAndTrackImage)
{
    BeaconPageFacts_S facts;
    facts.hasSession = true;
    SessList_S official = session(1, L"Alpha", 3);
    BeaconPageControls_S c = beaconPageControls(official, facts);
    EXPECT_TRUE(c.adjustTraceEnabled);
    EXPECT_TRUE(c.officialTrack);
    EXPECT_FALSE(c.setTrackImageEnabled);

    SessList_S user = session(1);
    // About one metre at the equator: a shift this small is already enough to offer recovering the
    // trace.
    user.diffLon = 0.00001;
    facts.nearbyTrackMaps = true;
    c = beaconPageControls(user, facts);
    EXPECT_FALSE(c.adjustTraceEnabled);
    EXPECT_TRUE(c.recoverTraceShown);
    EXPECT_TRUE(c.setTrackImageEnabled);
    EXPECT_FALSE(c.officialTrack);

    // This fact alone turns trace adjusting on for the same user session that was denied it above.
    facts.namedTrackHasMap = true;
    EXPECT_TRUE(beaconPageControls(user, facts).adjustTraceEnabled) << "a user copy of a catalogue track";
    // An empty name counts as no track yet, so an image may be chosen.
    EXPECT_TRUE(beaconPageControls(session(1, L""), facts).setTrackImageEnabled) << "no track yet";
}

TEST(BeaconPageRulesTest, TitleFollowsTheKindOfSession)
{
    // For drag runs dragType picks the title: 0 takes the prepared text, 3 a fixed distance that
    // wins over the catalogue name, and 1 the session's own name.
    SessList_S drag = session(4, L"Strip");
    drag.dragType = 0;
    EXPECT_EQ(beaconTraceTitle(drag, false, L"100 km/h - Strip", L"", L""), CString(L"100 km/h - Strip"));
    drag.dragType = 3;
    EXPECT_EQ(beaconTraceTitle(drag, true, L"x", L"", L"Cat"), CString(L"0-1/4 mile"));
    drag.dragType = 1;
    EXPECT_EQ(beaconTraceTitle(drag, false, L"x", L"", L""), CString(L"Strip"));
    EXPECT_EQ(beaconTraceTitle(session(6, L"rally1"), false, L"", L"Dakar day 2", L""),
              CString(L"Dakar day 2"));
    EXPECT_EQ(beaconTraceTitle(session(0, L"Alpha", 3), true, L"", L"", L"Alpha Ring"),
              CString(L"Alpha Ring"));
    // The catalogue name is passed here too, but is used only when the second argument is true.
    EXPECT_EQ(beaconTraceTitle(session(0, L"*Mine"), false, L"", L"", L"Alpha Ring"), CString(L"*Mine"));
}

TEST(BeaconPageRulesTest, DataLogLinesInMetresOrFeet)
{
    SessList_S s = session(5);
    s.startDateTime = L"2024/03/01 10:00:00";
    // The end time is worked out from this value: 10:00:00 plus 60 minutes of timezone plus 3725 s
    // (1:02:05) gives 12:02:05. The start line repeats the stored text instead.
    s.startTime = 1709287200; // 2024-03-01 10:00:00 UTC
    s.duration = 3725;
    s.timezone = 60;
    s.strTotalTime = L"01:02:05";
    s.distance = 1.2345;
    std::vector<CString> labels, values;
    beaconDataLogSummary(s, true, &labels, &values);
    CString start;
    loadLangString(233, start);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], start + L": \r\n");
    EXPECT_EQ(values, (std::vector<CString>{L"2024/03/01 10:00:00\r\n", L"2024/03/01 12:02:05\r\n",
                                            L"01:02:05\r\n", L"1235 m"}));
    // The same vectors are passed again, so the old lines must be replaced and not added to. Feet
    // come from the unrounded 1234.5 m, giving 4050; the rounded 1235 m would give 4052.
    beaconDataLogSummary(s, false, &labels, &values);
    EXPECT_EQ(values[3], CString(L"4050 ft"));
}

TEST(BeaconPageRulesTest, RoadbookLayoutGivesTheGridTheRightEdge)
{
    // The trace takes what is left between the top 45 and the bottom 150: 700 - 45 - 150 = 505.
    // The container starts right below it at 550, and the grid fills 1200 - 770 = 430 at the
    // right.
    const BeaconPageLayout_S rb = beaconPageLayout(true, 1200, 700, 45, 0, 150);
    EXPECT_EQ(rb.trace.x, 0);
    EXPECT_EQ(rb.trace.y, 45);
    EXPECT_EQ(rb.trace.width, 770);
    EXPECT_EQ(rb.trace.height, 505);
    EXPECT_EQ(rb.grid.x, 770);
    EXPECT_EQ(rb.grid.width, 430);
    EXPECT_EQ(rb.grid.height, 615);
    EXPECT_EQ(rb.container.y, 550);
    EXPECT_EQ(rb.container.width, 770);
    // Without a roadbook the trace has the full width and reaches the bottom: 700 - 45 = 655.
    const BeaconPageLayout_S plain = beaconPageLayout(false, 1200, 700, 45, 0, 150);
    EXPECT_EQ(plain.trace.width, 1200);
    EXPECT_EQ(plain.trace.height, 655);
    EXPECT_FALSE(plain.roadbookShown);

    // The session's own id comes first, then the comparison sessions that are set; with false they
    // are left out.
    SessList_S s = session(0);
    EXPECT_EQ(beaconTraceSessionIds(s, true), std::vector<int>{5});
    s.comp1 = 7;
    EXPECT_EQ(beaconTraceSessionIds(s, true), (std::vector<int>{5, 7}));
    s.comp2 = 9;
    EXPECT_EQ(beaconTraceSessionIds(s, true), (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(beaconTraceSessionIds(s, false), std::vector<int>{5});
}
} // namespace
