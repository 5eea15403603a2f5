/*
 * Checks how a logger's settings are read into a record and written back, sentence by sentence,
 * for a range of vendor and model pairs. Reads are compared with a full list of questions, put
 * together from the shared blocks below. Writes start from a record that was just read, change a
 * few fields and compare only what is sent after the write's own read; the last question of that
 * read marks the spot. The closing tests cover schedules, which travel as UTC text, first through
 * a whole read and write and then in the codec alone.
 */
#include "DeviceCmd.h"

#include "DevScheduleCodec.h"
#include "DeviceCmdFixture.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using devtest::DeviceCmdTest;
using devtest::joined;

namespace
{
// The record method, PMTK182,2,6, has to stay last: the write test cuts the wire after its last
// occurrence.
const std::vector<std::string> kMemory = {"PMTK182,2,8", "PMTK182,2,10", "PMTK182,2,6"};
// A read cannot do without PMTK605; EssentialFailureEndsTheRead leaves it unanswered.
const std::vector<std::string> kCore = {"PMTK182,2,9", "PMTK182,2,2", "PMTK605"};
const std::vector<std::string> kIntervals = {"PMTK182,2,3", "PMTK182,2,4", "PMTK182,2,5"};

// Blocks are joined in the order given, since the tests compare the order of questions as well as
// their presence.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The bodies the logger received after the last one equal to mark.
std::vector<std::string> afterLast(const std::vector<std::string>& all, const std::string& mark)
{
    // Without the mark the whole list is returned, so a write whose read stopped early fails its
    // comparison with everything it sent. With the mark at the very end the result is empty, as
    // the case with nothing changed expects.
    size_t from = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == mark)
            from = i + 1;
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
}
} // namespace

// Which questions a read asks, in which order, per model row of the capability table.
TEST_F(DeviceCmdTest, ReadAsksWhatTheModelCanAnswer)
{
    struct Case
    {
        const char* what;
        int vendor, model;
        std::vector<std::string> wire;
    };
    // Each row starts with the name and ends with the memory block, with the core block between
    // them. What varies is the model's own questions before the core and the logging criteria
    // after it: rule-based loggers are asked PNKV760 in place of the three intervals, and one
    // model answers a single proprietary sentence instead. Model 20 has questions on both sides of
    // the intervals.
    const Case cases[] = {
        {"vendor 3 NKV_671 (speed thresholds, 5 Hz)", 3, 10,
         concat({{"PNKV002,2"}, kCore, {"PNKV011,1"}, kIntervals, kMemory})},
        {"vendor 5 7500RR (buzzer, vibration, switch, schedules)", 5, 22,
         concat({{"PNKV002,2", "PNKV003,0", "PNKV004,0", "PNKV000,MODE", "PNKV014", "PNKV015"},
                 kCore,
                 kIntervals,
                 kMemory})},
        {"vendor 3 NKV_512PROs (rules)", 3, 1, concat({{"PNKV002,2"}, kCore, {"PNKV760,0"}, kMemory})},
        {"vendor 3 NKV_645E (rules, high rate)", 3, 18,
         concat({{"PNKV002,2"}, kCore, {"PNKV760,0", "PNKV821,0"}, kMemory})},
        {"vendor 5 ZC-K2800D (K2800B family)", 5, 11,
         concat({{"PNKV002,2", "PNKVK2800B,0", "PNKVK2800B,8,0", "PNKV005,1"}, kCore, kIntervals, kMemory})},
        {"vendor 3 JF-430 (model 20)", 3, 20,
         concat({{"PNKV002,2", "PNKV770,0,11"}, kCore, kIntervals, {"PNKV770,0,7"}, kMemory})},
        {"vendor 5 WN-K2700MZ (proprietary intervals)", 5, 6,
         concat(
             {{"PNKV002,2", "PNKV003,0", "PNKV004,0", "PNKV000,MODE"}, kCore, {"PNKV000,K2700MZ"}, kMemory})},
        {"vendor 5 DJ-K2700NV (alarm, option 5)", 5, 2,
         concat({{"PNKV002,2", "PNKV003,0", "PNKV004,0", "PNKV020,0", "PNKV005,1", "PNKV014", "PNKV015"},
                 kCore,
                 kIntervals,
                 kMemory})},
    };
    for (const Case& tc : cases)
    {
        // Attaching anew gives each row an empty sentence list and the simulator's default
        // settings.
        CDeviceCmd& c = attach(tc.vendor, tc.model);
        CDeviceInfo info;
        DeviceProgress_S progress;
        EXPECT_EQ(c.readDeviceConfig(info, progress), 0) << tc.what;
        EXPECT_EQ(joined(sim().written()), joined(tc.wire)) << tc.what;
        // The port number comes from the fixture's constructor call; the name and the count of 32
        // are what the simulator reports unless told otherwise.
        EXPECT_EQ(info.comPort, 7);
        EXPECT_STREQ(info.deviceName.c_str(), "Logger");
        EXPECT_EQ(info.recordCount, 0x20);
    }
}

TEST_F(DeviceCmdTest, ReadFillsTheRecord)
{
    CDeviceCmd& c = attach(5, 22);
    // The blanks around the name are dropped before it is compared with "0".
    sim().setSetting("name", " 0 ");
    sim().setSetting("vib", "1");
    sim().setSetting("switch", "0");
    sim().setSetting("flashid", "EF4017");
    sim().setSetting("mask", "2003F");
    // The logger keeps its criteria in tenths: 5 is half a second, 105 becomes 10 m with the
    // fraction cut off, and 300 becomes 30 km/h.
    sim().setSetting("t", "5");
    sim().setSetting("d", "105");
    sim().setSetting("s", "300");
    sim().setSetting("used", "7F000");
    sim().setSetting("method", "2");
    sim().setSetting("dated", "2,20260501,073000,60,19991231,235900,5");
    // The first group's digits 0 and 6 are days and set bits 0 and 6 of the flags, 0x41. The
    // leading number matches the count of valid day digits, not of groups.
    sim().setSetting("weekly", "2,06,0730,60,x,1200,5");
    CDeviceInfo info;
    DeviceProgress_S progress;
    ASSERT_EQ(c.readDeviceConfig(info, progress), 0);
    EXPECT_STREQ(info.deviceName.c_str(), ""); // "0" is no name
    // The flag tells that the logger answered, which an empty name alone would not show.
    EXPECT_EQ(info.deviceNameRead, 1);
    EXPECT_EQ(info.vibrationDetector, 1);
    EXPECT_EQ(info.buzzer, 0);
    EXPECT_EQ(info.switchAtFiveHz, 0);
    EXPECT_EQ(c.flashSize(), CDeviceCmd::kFlash8MiB);
    EXPECT_EQ(info.logFormatMask, 0x2003F);
    EXPECT_EQ(info.logsHeight, 1);
    EXPECT_EQ(info.logsRecordReason, 1);
    // 0.5 s: 5 Hz logging, no time criterion.
    EXPECT_EQ(info.fiveHzLog, 1);
    EXPECT_EQ(info.logSeconds, 0);
    EXPECT_EQ(info.logMetres, 10);
    EXPECT_EQ(info.logSpeedKmh, 30);
    EXPECT_EQ(info.memoryUsedBytes, 0x7F000);
    // 8 MiB holds 128 sectors of 64 KiB, each counted as 65024 bytes. That makes 520192 * 100 /
    // 8323072, or 6 after the division cuts off the fraction, so the figure depends on the flash
    // size found from the identifier.
    EXPECT_EQ(info.memoryUsedPercent, 0x7F000 * 100 / (128 * 65024));
    EXPECT_EQ(info.overwriteWhenFull, 0);
    EXPECT_STREQ(info.firmwareText.c_str(), "AXN_1.0,0001");
    EXPECT_EQ(info.schedules.enabled, 1);
    // The entry of 1999 is not taken; the weekly group without day digits neither.
    ASSERT_EQ(info.schedules.datedCount(), 1);
    EXPECT_EQ(info.schedules.dated().front().start.seconds, 1777620600); // 2026-05-01 07:30 UTC
    EXPECT_EQ(info.schedules.dated().front().duration, 60);
    ASSERT_EQ(info.schedules.weeklyCount(), 1);
    EXPECT_EQ(info.schedules.weekly().front().dayFlags, 0x41);
    EXPECT_EQ(info.schedules.weekly().front().hour, 7);
    EXPECT_EQ(info.schedules.weekly().front().minute, 30);

    // Model 20 keeps the time criterion in tenths.
    CDeviceCmd& m20 = attach(3, 20);
    // The second attach replaced both the simulator and the command object, so the setting is made
    // again and c must not be used from here on.
    sim().setSetting("t", "5");
    CDeviceInfo info20;
    ASSERT_EQ(m20.readDeviceConfig(info20, progress), 0);
    EXPECT_EQ(info20.fiveHzLog, 1);
    EXPECT_EQ(info20.logSeconds, 5);
}

TEST_F(DeviceCmdTest, EssentialFailureEndsTheRead)
{
    CDeviceCmd& c = attach(3, 10);
    SimReply_S silent;
    silent.request = "PMTK605";
    // More than the resends of one question, so the logger stays silent for the read and also for
    // the write's own read further down.
    silent.ignoreFirst = 100;
    sim().addReply(silent);
    CDeviceInfo info;
    DeviceProgress_S progress;
    EXPECT_EQ(c.readDeviceConfig(info, progress), 2);
    // This model is asked PNKV011 directly after the core block, so its absence shows that the
    // read stopped at PMTK605 and did not just skip it.
    EXPECT_EQ(sim().queryCount("PNKV011"), 0);
    EXPECT_EQ(sim().queryCount("PMTK182,2,8"), 0);
    EXPECT_EQ(progress.percent, progress.end);
    // A logger that cannot be read is not written.
    sim().clearQueries();
    CDeviceInfo want;
    want.logSeconds = 7;
    EXPECT_EQ(c.writeDeviceConfig(want, progress), 2);
    // The settings sentences for the log all start like this, so the changed time criterion was
    // not sent either.
    EXPECT_EQ(sim().queryCount("PMTK182,1"), 0);
}

namespace
{
// Since the change is applied to a record just read, fields it leaves alone equal the logger's own
// and normally stay off the wire.
struct WriteCase
{
    const char* what;
    int vendor, model;
    std::vector<std::pair<std::string, std::string>> settings; // the logger before
    std::function<void(CDeviceInfo&)> change;                  // of the record read
    std::vector<std::string> wire;                             // sent after the read
};
} // namespace

// A write reads first, then sends only what is set and differs, in the order and form the
// loggers expect.
TEST_F(DeviceCmdTest, WriteSendsExactlyTheExpectedSentences)
{
    // 40 characters, of which 31 are expected to be sent.
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    // Criteria go out in tenths. With all of them off, a time criterion is sent instead: 50 (5 s)
    // for model 10 and 10 (1 s) for model 7. In the 5 Hz rows PMTK400 asks for the fix interval;
    // PMTK300 sets it to 200 ms on model 20, while the rows already starting at 200 do without it.
    // On model 10 a log format of 0x1C000 is sent as 6003F, so starting from that mask keeps the
    // format out of the other lists.
    const WriteCase cases[] = {
        {"nothing changed", 3, 10, {{"mask", "6003F"}}, [](CDeviceInfo&) {}, {}},
        {"unset record sends nothing", 3, 10, {}, [](CDeviceInfo& w) { w.reset(); }, {}},
        {"clamps, x10 and a cut name",
         3,
         10,
         {{"mask", "6003F"}},
         [&](CDeviceInfo& w) {
             // The limits apply to the sentence's value: 50000 tenths are cut to 9990, the 200000
             // for the distance to 99990 and the 15000 for the speed to 9990.
             w.logSeconds = 5000;
             w.logMetres = 20000;
             w.logSpeedKmh = 1500;
             w.deviceName = name40.c_str();
         },
         {"PMTK182,1,3,9990", "PMTK182,1,4,99990", "PMTK182,1,5,9990", "PNKV002,1," + name40.substr(0, 31)}},
        {"only differing criteria",
         3,
         10,
         {{"mask", "6003F"}, {"d", "100"}},
         [](CDeviceInfo& w) {
             w.logMetres = 10; // as read
             w.logSpeedKmh = 3;
         },
         {"PMTK182,1,5,30"}},
        {"log content gets the required fields, without satellite details unless SID",
         3,
         10,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) { w.logFormatMask = 0x1C000; },
         {"PMTK182,1,2,6003F"}},
        {"record method",
         3,
         10,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) { w.overwriteWhenFull = 0; },
         {"PMTK182,1,6,2"}},
        {"criteria all off on a 5 Hz model",
         3,
         10,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) { w.logSeconds = w.logMetres = w.logSpeedKmh = 0; },
         {"PMTK182,1,3,50"}},
        {"criteria all off elsewhere",
         3,
         7,
         {{"mask", "2003F"}, {"t", "50"}},
         [](CDeviceInfo& w) { w.logSeconds = w.logMetres = w.logSpeedKmh = 0; },
         {"PMTK182,1,3,10"}},
        {"speed thresholds skip the criteria",
         3,
         10,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) {
             w.speedDependentLog = 1;
             w.lowSpeedKmh = 15;
             // Not sent, because the speed thresholds take the place of the criteria. The 60 in
             // the expected sentence is the upper speed as it was read.
             w.logSeconds = 9;
         },
         {"PNKV011,2,1", "PNKV011,3,15,60"}},
        {"5 Hz on model 20",
         3,
         20,
         {{"mask", "6003F"}, {"t", "50"}},
         [](CDeviceInfo& w) { w.fiveHzLog = 1; },
         {"PNKV770,7,1", "PMTK182,1,3,2", "PMTK182,1,4,0", "PMTK182,1,5,0", "PMTK400", "PMTK300,200,0,0,0,0",
          "PMTK182,1,3,2", "PNKV770,11,0"}},
        {"5 Hz on a K2700MZ",
         5,
         6,
         {{"mask", "6003F"}, {"fix", "200"}},
         [](CDeviceInfo& w) { w.fiveHzLog = 1; },
         {"PNKV182,SEC,2", "PNKV182,DIS,0", "PNKV182,SPD,0", "PMTK400", "PMTK182,1,3,2"}},
        {"5 Hz on a K2700MZ2 with the switch set",
         5,
         4,
         {{"mask", "6003F"}, {"fix", "200"}, {"switch", "1"}},
         [](CDeviceInfo& w) { w.fiveHzLog = 1; },
         {"PNKV182,DIS,0", "PNKV182,SPD,0", "PMTK400", "PMTK182,1,3,2"}},
        {"model 20 without 5 Hz sends its criteria as they are",
         3,
         20,
         {{"mask", "6003F"}, {"t", "50"}},
         [](CDeviceInfo& w) {
             w.logSeconds = 0;
             // Sent as 120. This model also gets the speed criterion, which the row does not
             // change.
             w.logMetres = 12;
         },
         {"PNKV770,7,0", "PMTK182,1,3,50", "PMTK182,1,4,120", "PMTK182,1,5,0", "PNKV770,11,0"}},
        {"K2700MZ criteria by proprietary sentences",
         5,
         6,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) { w.logSeconds = 3; },
         {"PNKV182,SEC,30"}},
        {"weekly schedules and an empty name",
         5,
         22,
         {{"mask", "6003F"}},
         [](CDeviceInfo& w) {
             w.schedules.clear();
             // Flags 0x41 become the digits 06 and 0x08 becomes 3. Together these are three days,
             // hence the leading 3 for two groups.
             w.schedules.addWeekly(0x41, 7, 30, 60);
             w.schedules.addWeekly(0x08, 18, 5, 30);
             w.schedules.addWeekly(0, 9, 0, 10); // no day: left out
             // An empty name travels as a single blank.
             w.deviceName = "";
         },
         {"PNKV012,0", "PNKV013,3,06,0730,60,3,1805,30", "PNKV002,1, "}},
        {"rules written, then the restart",
         3,
         1,
         {{"mask", "2003F"}, {"rules", "T5A0"}},
         [](CDeviceInfo& w) {
             w.logRules.clear();
             // The first value is written after T, the last three after A, B and V, and conditions
             // at -1 are left out. Written rules are followed by PMTK101, unless a new name goes
             // with them as in the next row.
             w.logRules.add(10, -1, -1, -1, -1, -1, -1, -1, 0, 1, 1);
             w.logRules.rulesRead = 1;
         },
         {"PNKV760,1,T10A0B1V1", "PMTK101"}},
        {"rules and a new name: no restart",
         3,
         1,
         {{"mask", "2003F"}},
         [](CDeviceInfo& w) {
             w.logRules.add(10, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
             w.deviceName = "Kart";
         },
         {"PNKV760,1,T10A0B0V0", "PNKV002,1,Kart"}},
        {"K2800B settings",
         5,
         11,
         {{"mask", "2003F"}},
         [](CDeviceInfo& w) {
             w.vibrationDetector = 1;
             // Three states: 1 sends the pair of values, 0 sends two zeros, and not set sends
             // nothing. Index 0 goes out under number 4 and index 1 under number 5.
             w.k2800ValueSet[0] = 1;
             w.k2800Values[0] = {2.5, 4};
             w.k2800ValueSet[1] = 0;
             w.k2800ValueSet[2] = w.k2800ValueSet[3] = CDeviceInfo::kOptionNotSet;
             w.buzzer = 1;
             w.option5 = 1;
         },
         {"PNKVK2800B,2,1", "PNKVK2800B,4,2.5,4", "PNKVK2800B,5,0,0", "PNKVK2800B,8,1,1,0", "PNKV005,2,1"}},
        {"speed alarm",
         5,
         2,
         {{"mask", "2003F"}},
         [](CDeviceInfo& w) {
             w.speedAlarm = 1;
             w.alarmSpeedKmh = 130;
             w.alarmSeconds = 3;
             // On this model PNKV005,2 carries the schedule switch; in the row above the same
             // sentence carries option5.
             w.schedules.enabled = 0;
         },
         {"PNKV020,1,130,3", "PNKV005,2,0"}},
    };
    for (const WriteCase& tc : cases)
    {
        CDeviceCmd& c = attach(tc.vendor, tc.model);
        // Settings must be in place before the first read, or the record would start from other
        // values than the row describes.
        for (const auto& [key, value] : tc.settings)
            sim().setSetting(key, value);
        CDeviceInfo want;
        DeviceProgress_S progress;
        ASSERT_EQ(c.readDeviceConfig(want, progress), 0) << tc.what;
        tc.change(want);
        // Drops the test's own read, leaving the write's read and its settings.
        sim().clearQueries();
        EXPECT_EQ(c.writeDeviceConfig(want, progress), 0) << tc.what;
        // The write's own read comes first and ends with the record method.
        EXPECT_EQ(joined(afterLast(sim().written(), "PMTK182,2,6")), joined(tc.wire)) << tc.what;
    }
}

// A dated schedule travels in UTC both ways, so writing back what was read leaves it where
// it was in any zone.
TEST_F(DeviceCmdTest, ScheduleRoundTripInAZoneFarFromUtc)
{
    // The value is copied before TZ is changed, because setenv may invalidate the text getenv
    // points to. Afterwards the pointer only tells whether TZ was set at all.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // 07:30 UTC is 21:30 in the first zone and 00:30 in the second, so local time slipping into
    // either direction would move the schedule by many hours.
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles"})
    {
        setenv("TZ", zone, 1);
        // Makes the C library take over the new TZ.
        tzset();
        CDeviceCmd& c = attach(5, 22);
        sim().setSetting("dated", "1,20260501,073000,60");
        CDeviceInfo info;
        DeviceProgress_S progress;
        ASSERT_EQ(c.readDeviceConfig(info, progress), 0);
        info.deviceName = "Logger";
        ASSERT_EQ(c.writeDeviceConfig(info, progress), 0);
        // The simulator's stored text is compared too, since two opposite shifts in decoding and
        // encoding would cancel out in the record.
        EXPECT_EQ(sim().setting("dated"), "1,20260501,073000,60") << zone;
        CDeviceInfo back;
        ASSERT_EQ(c.readDeviceConfig(back, progress), 0);
        ASSERT_EQ(back.schedules.datedCount(), 1);
        EXPECT_EQ(back.schedules.dated().front().start.seconds, info.schedules.dated().front().start.seconds)
            << zone;
    }
    // An unset TZ is not the same as an empty one, so it is removed again and not set to the empty
    // copy.
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DevScheduleCodec, EncodesAndDecodes)
{
    CDevScheduleList list;
    DevTime_S start;
    start.seconds = 1777620600; // 2026-05-01 07:30:00 UTC
    list.addDated(start, 60);
    EXPECT_STREQ(encodeDatedSchedules(list).c_str(), "1,20260501,073000,60");
    // An empty list is still written, as a count of zero; the dated entry does not show up here.
    EXPECT_STREQ(encodeWeeklySchedules(list).c_str(), "0");
    list.addWeekly(0x7F, 23, 59, 1);
    // The leading 7 counts the days of the one entry.
    EXPECT_STREQ(encodeWeeklySchedules(list).c_str(), "7,0123456,2359,1");

    CDevScheduleList read;
    // The count limits the entries; an incomplete entry is not taken.
    decodeDatedSchedules("3,20260501,073000,60,20260502,080000", read);
    // Three entries are announced and two begun, but the second lacks its duration.
    EXPECT_EQ(read.datedCount(), 1);
    decodeWeeklySchedules("0,1", read); // too few parts
    EXPECT_EQ(read.weeklyCount(), 0);
    // The leading 0 does not keep weekly groups from being taken; the list's own limit stops them.
    std::string many = "0";
    for (int i = 0; i < 25; ++i)
        many += ",1,0800,5";
    decodeWeeklySchedules(many.c_str(), read);
    EXPECT_EQ(read.weeklyCount(), CDevScheduleList::kMaxWeekly);
}
