/*
 * Checks how a sport track keeps its data in a stored line and in the track database that holds
 * its points. The usual pattern is to set fields on one track, look at the raw stored text, and
 * build a second track on the same line to see what survives. The remaining tests cover unique
 * names, local time, drag start flags, opening databases, renaming, points of interest and the
 * description.
 */
#include "SportTrack.h"

#include "LapTimer/sport/SportFixture.h"
#include "SportUser.h"
#include "hxlPOI.h"
#include "hxlViaPoint.h"
#include "utList.h"

#include <gtest/gtest.h>

using namespace sporttest;

struct SportTrackTest : SportTest
{
    // A track built anew on the stored line, as the next program start would build it.
    std::unique_ptr<CSportTrack> reload(CSportTrack& track)
    {
        // Built without an owner. The old track stays alive, and the new one shares just the
        // stored line with it, not its values in memory.
        return std::make_unique<CSportTrack>(track.getStoredLine(), nullptr);
    }
};

TEST_F(SportTrackTest, FieldKindsRoundTripThroughTheStore)
{
    hxlLine_C* line = storedLine(L"Kinds");
    CSportTrack track(line, nullptr);

    // The two numbers are the upper and lower 32 bits of one 64-bit time, stored as signed
    // decimals. A lower half of -1000 stands for 4294966296.
    track.setFieldPair(L"FieldStartTime", 30000000, -1000);
    track.setFieldPair(L"FieldEndTime", 30000001, 5);
    track.setSportType(3);
    track.setRacingType(CSportTrack::RACE_CIRCUIT_OTHER);
    track.setDeviceModel(5);
    track.setNote(L"wet\nand cold");
    track.setUsedBcn(L"bcn text");
    track.setFieldBool(L"MarkedTrack", true);
    track.setFieldText(L"CarWeight", L"812.5");
    track.setFieldDouble(L"TrackMapDiffLat", 0.000125);
    // Durations are given in 100 ns units and stored as whole milliseconds, rounded half up: 15000
    // becomes 2 and 14999 becomes 1.
    track.setFieldDuration(L"FastestLapTime", 15000); // 1.5 ms
    track.setFieldDuration(L"FieldTotalTime", 14999);
    track.setFieldInt(L"TotalLapNumField", 7);
    track.setUserId(42);

    EXPECT_EQ(stored(line, L"FieldStartTime"), L"30000000 -1000");
    // Sport and racing types are stored by name, the device model by number.
    EXPECT_EQ(stored(line, L"SportType"), L"MotorCycling");
    EXPECT_EQ(stored(line, L"RacingType"), L"CircuitOhter");
    EXPECT_EQ(stored(line, L"DeviceModel"), L"5");
    EXPECT_EQ(stored(line, L"MarkedTrack"), L"1");
    EXPECT_EQ(stored(line, L"TrackMapDiffLat"), L"0.000125");
    EXPECT_EQ(stored(line, L"FastestLapTime"), L"2");
    EXPECT_EQ(stored(line, L"FieldTotalTime"), L"1");
    EXPECT_EQ(stored(line, L"FieldUserID"), L"42");
    // Even the track that set 15000 reads back the rounded 2 ms, as 20000.
    EXPECT_EQ(track.getFieldDuration(L"FastestLapTime"), 20000);

    const auto again = reload(track);
    const TimeRange_S t = again->getStartEndTime(false);
    EXPECT_EQ(static_cast<uint64_t>(t.start) >> 32, 30000000u);
    // The low half is cut out as unsigned and then reinterpreted as signed, which brings back the
    // -1000 that was set.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(t.start)), -1000);
    EXPECT_EQ(static_cast<uint64_t>(t.end) >> 32, 30000001u);
    EXPECT_EQ(again->getSportType(), 3);
    EXPECT_EQ(again->getRacingType(), CSportTrack::RACE_CIRCUIT_OTHER);
    EXPECT_EQ(again->getDeviceModel(), 5);
    EXPECT_EQ(again->getNote(), L"wet\nand cold");
    EXPECT_EQ(again->getUsedBcn(), L"bcn text");
    EXPECT_TRUE(again->isMarked());
    EXPECT_FLOAT_EQ(again->getCarWeight(), 812.5f);
    EXPECT_DOUBLE_EQ(again->getMapOffsetLat(), 0.000125);
    EXPECT_EQ(again->getTotalTime(), 10000);
    EXPECT_EQ(again->getTotalLapNum(), 7);
    EXPECT_EQ(again->getUserId(), 42);
}

TEST_F(SportTrackTest, TypeNamesOutsideTheTablesReadAsTheirDefaults)
{
    struct Case
    {
        const wchar_t* racing;
        int racingId;
        const wchar_t* sport;
        int sportId;
    };
    // Names must match exactly, case included: "dragracing" falls back to 1 while "DragRacing" is
    // 4. An unknown or empty racing type reads as 1, an unknown sport as 8.
    const Case cases[] = {
        {L"Drag", 1, L"Others", 8}, {L"DragRacing", 4, L"Rowing", 4}, {L"dragracing", 1, L"Car Racing", 7},
        {L"", 1, L"Biking", 8},     {L"Endurance", 0, L"Cycling", 0},
    };
    for (const Case& c : cases)
    {
        hxlLine_C* line = storedLine(L"Types");
        CSportTrack writer(line, nullptr);
        writer.setFieldText(L"RacingType", c.racing);
        writer.setFieldText(L"SportType", c.sport);
        // The reader is built after the writes, so its types come from the stored text and not
        // from values the writer holds.
        CSportTrack reader(line, nullptr);
        EXPECT_EQ(reader.getRacingType(), c.racingId) << c.racing;
        EXPECT_EQ(reader.getSportType(), c.sportId) << c.sport;
    }

    hxlLine_C* line = storedLine(L"Nine");
    CSportTrack track(line, nullptr);
    // A number without a name stays in memory but cannot be stored: 9 leaves an empty text, which
    // reads as a sprint after a reload. The sport type falls back to a name of its own, "Others".
    track.setRacingType(9);
    track.setSportType(12);
    EXPECT_EQ(track.getRacingType(), 9);
    EXPECT_EQ(stored(line, L"RacingType"), L"");
    EXPECT_EQ(stored(line, L"SportType"), L"Others");
    EXPECT_EQ(reload(track)->getRacingType(), CSportTrack::RACE_SPRINT);
}

TEST_F(SportTrackTest, TrackNamesStayUniqueAndOldNamesStayTaken)
{
    hxlLine_C* lines[3] = {storedLine(L"Lap"), storedLine(L"Lap"), storedLine(L"Lap")};
    // The suffixes depend on the order of construction, which is the order of the declarators.
    CSportTrack a(lines[0], nullptr), b(lines[1], nullptr), c(lines[2], nullptr);
    EXPECT_EQ(a.getName(), L"Lap");
    EXPECT_EQ(b.getName(), L"Lap(1)");
    EXPECT_EQ(c.getName(), L"Lap(2)");
    EXPECT_EQ(std::wstring(lines[1]->getName()), L"Lap(1)"); // written back to the store

    // "Lap", "Lap(1)" and "Lap(2)" are all taken, the track's own current name among them, so the
    // next free number is 3.
    b.setName(L"Lap");
    EXPECT_EQ(b.getName(), L"Lap(3)");
    b.setName(L"Lap(3)"); // unchanged: nothing new is registered
    EXPECT_EQ(b.getName(), L"Lap(3)");
    // This name is still free, so the unchanged rename above used up no number.
    CSportTrack d(storedLine(L"Lap(4)"), nullptr);
    EXPECT_EQ(d.getName(), L"Lap(4)");
}

TEST_F(SportTrackTest, LocalTimesFollowTheStoredZone)
{
    hxlLine_C* line = storedLine(L"Zone");
    CSportTrack track(line, nullptr);
    track.setFieldPair(L"FieldStartTime", 0, 1000);
    // Built after the start time was stored but before any zone was, so it loads the one without
    // the other.
    CSportTrack noZone(line, nullptr);
    EXPECT_EQ(noZone.getStartEndTime(true).start, 1000); // no zone: UTC
    // Preset to other values, to show that getTimeZone() writes its defaults into all three.
    int bias = 1;
    bool dst = true;
    CString name = L"x";
    noZone.getTimeZone(bias, dst, name);
    EXPECT_EQ(bias, 0);
    EXPECT_FALSE(dst);
    EXPECT_EQ(name, L"");

    track.setTimeZone(-480, true, L"CST");
    EXPECT_EQ(stored(line, L"FieldTimeZone"), L"-480");
    EXPECT_EQ(stored(line, L"FieldDST"), L"1");
    CSportTrack loaded(line, nullptr);
    // Local time is UTC minus the bias, plus an hour of daylight saving: 480 + 60 = 540 minutes,
    // at 600000000 units of 100 ns each.
    EXPECT_EQ(loaded.getStartEndTime(true).start, 1000 + 540LL * 600000000);
    loaded.getTimeZone(bias, dst, name);
    EXPECT_EQ(name, L"CST");
}

TEST_F(SportTrackTest, DragStartsAreFlaggedOnlyForDragRunsOfTheLapTimers)
{
    struct Case
    {
        const wchar_t* list;
        int model;
        int racing;
        std::vector<int> flagged;
    };
    // Entries are point indexes. In the first row 17 lies beyond the ten points and is dropped. A
    // 0 is valid as the first entry but ends the list later on, so "3,0,7," flags 3 and not 7.
    const Case cases[] = {
        {L"0,5,17,", 2, 4, {0, 5}}, {L"3,0,7,", 2, 4, {3}}, {L"2,4", 1, 4, {2, 4}}, // no trailing comma
        {L"-1,4,", 1, 4, {4}}, // a bad first entry is passed over
        {L"0,5,", 3, 4, {}},   // a logger without drag set-up
        {L"0,5,", 2, 1, {}},   // not a drag run
    };
    for (const Case& c : cases)
    {
        CSportTrack* track = makeTrack(uniqueName("Drag"), samplePoints(10));
        track->setRacingType(c.racing);
        track->setDeviceModel(c.model);
        track->setFieldText(L"K3kDragStartWp", c.list);
        // The flags are checked on a track built from the stored fields, so the list, model and
        // racing type must be written first.
        CSportTrack loaded(track->getStoredLine(), nullptr);
        int count = 0;
        TrackSample_S* samples = loaded.getPoints(count);
        // Stops the test here on a wrong count, since the loop below indexes the samples by it.
        ASSERT_EQ(count, 10);
        std::vector<int> flagged;
        for (int i = 0; i < count; ++i)
            if (samples[i].dragStart)
                flagged.push_back(i);
        EXPECT_EQ(flagged, c.flagged) << c.list << " model " << c.model;
        EXPECT_TRUE(loaded.getSampleWayPoint(9));
    }
}

TEST_F(SportTrackTest, TrackDatabasesOpenOnceAndStayInsideTheProjectsFolder)
{
    const std::string name = uniqueName("Db");
    makeTrackDb(name, samplePoints(3));
    hxlDoc_C* doc = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
    ASSERT_TRUE(doc);
    // Opening the same name again must give the same document, not a second copy.
    EXPECT_EQ(CSportTrack::openTrackDb(CString(plat::utf8ToWide(name))), doc);
    EXPECT_EQ(CSportTrack::openTrackDb(L"missing"), nullptr);
    // Names that are empty or could lead out of the folder are refused with null. The two adjacent
    // literals join into one path, "../Db_1".
    for (const wchar_t* bad : {L"", L"..",
                               L"../"
                               L"Db_1",
                               L"a/b"})
        EXPECT_EQ(CSportTrack::openTrackDb(bad), nullptr) << bad;

    CSportTrack* track = makeTrack(uniqueName("Line"), samplePoints(4));
    hxlLine_C* line = track->getLineObject();
    ASSERT_TRUE(line);
    EXPECT_EQ(CSportTrack::findTrackByLineObject(line), track);
    EXPECT_EQ(track->getLineObject(), line);

    // With no track database behind it, the track has no points: the count is reset from -1 to 0
    // and the statistics report failure.
    CSportTrack noDb(storedLine(L"NoDb"), nullptr);
    int count = -1;
    EXPECT_EQ(noDb.getPoints(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(noDb.computeStatistics());
}

TEST_F(SportTrackTest, RenamingALoadedTrackRenamesItsLineAndTrackName)
{
    CSportTrack* track = makeTrack(uniqueName("Named"), samplePoints(3));
    // Loads the line from the track database first, so the rename has a loaded line to update
    // besides the stored one.
    ASSERT_TRUE(track->getLineObject());
    const std::wstring newName = plat::utf8ToWide(uniqueName("Renamed"));
    track->setName(CString(newName));
    EXPECT_EQ(std::wstring(track->getStoredLine()->getName()), newName);
    EXPECT_EQ(std::wstring(track->getLineObject()->getName()), newName);
    EXPECT_EQ(track->getTrackName(), CString(newName));
}

TEST_F(SportTrackTest, AtMost256PointsOfInterestComeFromTheViaPoints)
{
    CSportTrack* track = makeTrack(uniqueName("Pois"), samplePoints(2));
    hxlLine_C* line = track->getLineObject();
    ASSERT_TRUE(line);
    hxlDoc_C* doc = track->getTrackDb(false);
    hxlType_C* type = hxlType_C::Create(doc, L"Gate", L"", nullptr, nullptr, 9, true);
    // All share one place and differ in their via point index; 300 is 44 more than the limit.
    for (int i = 0; i < 300; ++i)
    {
        hxlPOI_C* poi =
            hxlCreatePOI(doc, L"p", type, zqIntPoint_C(0, 0), zqGeoPoint_C(8, 47, 0), nullptr, false);
        ASSERT_TRUE(hxlInsertViaPoint(doc, line, L"v", poi, nullptr, nullptr, i));
    }
    // This via point carries a way point and no point of interest.
    hxlInsertViaPoint(doc, line, L"w", nullptr, line->getFirstWayPoint(), nullptr, 0);
    utList_C list;
    // The return value and the list must agree on the limit.
    EXPECT_EQ(track->getPOIs(list), 256);
    EXPECT_EQ(list.count(), 256);
}

TEST_F(SportTrackTest, TheDescriptionIsTheOwnersNameRunIntoTheNote)
{
    hxlPOI_C* poi = hxlCreatePOI(m_index, L"Ann", getUserType(), zqIntPoint_C(-1, -1),
                                 zqGeoPoint_C(-5000, -5000, -5000), nullptr, false);
    ASSERT_TRUE(poi);
    // Declared before the track that points to it, so it is destroyed after that track.
    CSportUser ann(poi);
    CSportTrack owned(storedLine(L"Owned"), &ann);
    CSportTrack orphan(storedLine(L"Orphan"), nullptr);
    EXPECT_EQ(owned.getDescription(), L"Ann");
    // The note brings its own leading space, because nothing is put between name and note. Without
    // an owner the note stands alone.
    owned.setNote(L" wet track");
    orphan.setNote(L"dry");
    EXPECT_EQ(owned.getDescription(), L"Ann wet track");
    EXPECT_EQ(orphan.getDescription(), L"dry");
}
