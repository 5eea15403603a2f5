/*
 * Runs the command object against a simulated logger and checks the sentences sent, the result
 * code and the values read back. Many tests attach through the fixture and then walk a table of
 * cases. Simulator settings feed the catalogue's replies; a reply row added for a request comes
 * before the catalogue until its count of ignored or answered requests is used up. In these tests
 * result 0 means done, 1 that there is no usable port, and 2 that no usable reply came. Settings
 * and rows stay in a simulator from one case to the next, so the order of cases and the clearing
 * calls matter.
 */
#include "DeviceCmd.h"

#include "AgpsWindow.h"
#include "DeviceCmdFixture.h"
#include "DeviceInfo.h"
#include "LogRuleList.h"
#include "support/ManualDevClock.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>

using devtest::DeviceCmdTest;
using devtest::joined;

namespace
{
// One row of the catalogue table. All rows run in order on one attached object and one simulator,
// so a row sees the settings that earlier rows wrote.
struct CatalogueCase
{
    // Also the key by which the loop below picks the check of the values read, so a label and its
    // branch must be changed together.
    const char* what;
    std::function<int(CDeviceCmd&)> run;
    std::vector<std::string> wire; // bodies the logger received
    int result;
};
} // namespace

// Every command of the catalogue against the simulated logger: the exact sentences on the
// wire, the result and what was read from the reply.
TEST_F(DeviceCmdTest, EveryCatalogueCommandSendsItsSentenceAndReadsItsReply)
{
    CDeviceCmd& c = attach(3, 1);
    // The mask, used and count settings are hexadecimal text, so 3E8 reads back as 1000, while t
    // is decimal and 50 stays 50.
    sim().setSetting("mask", "2003F");
    sim().setSetting("t", "50");
    sim().setSetting("used", "1F400");
    sim().setSetting("count", "3E8");
    sim().setSetting("flashid", "1C2017");
    // The blanks at both ends are deliberate: the name query must hand them back untrimmed.
    sim().setSetting("name", "  Track Day ");
    sim().setSetting("rules", "T5A0,A1L10H60");
    // The write rows replace this value and the weekly one before the read rows run, so the reads
    // expect the written texts and not these.
    sim().setSetting("dated", "1,20260501,073000,60");
    sim().setSetting("weekly", "1,06,0730,60");
    sim().setSetting("alarmspeed", "120");
    sim().setSetting("alarmsec", "5");
    sim().setSetting("k1", "1");
    sim().setSetting("v0", "12.5");
    sim().setSetting("n0", "3");
    // The rows by seconds, distance and speed later set these three to 20, 0 and 0. Starting
    // distance and speed above 0 shows that the zeros really reached the logger.
    sim().setSetting("sec", "20");
    sim().setSetting("dis", "30");
    sim().setSetting("spd", "40");

    // Declared ahead of the table because its lambdas capture them by reference. Rows share them,
    // and a value stays until another query overwrites it, so each check belongs directly after
    // its own row.
    int i1 = 0, i2 = 0, i3 = 0;
    zqAString_C text;
    DeviceProgress_S progress;
    CLogRuleList rules;
    // The arguments are time, speed, distance, two speed limits, three band times and the flags A,
    // B and V. Fields at -1 are left out of the sentence, and the row passes 0 for the V
    // capability, which gives T5A0B1.
    rules.add(5, -1, -1, -1, -1, -1, -1, -1, 0, 1, 0);
    std::vector<zqAString_C> ruleTexts;
    CDeviceCmd::K2800BSettings_S k;
    AgpsWindow_S window;

    // Row order is part of the test: seeded values are read before a row overwrites them, and the
    // intervals row reads what the three rows by seconds, distance and speed have set. Some rows
    // pin conversions: mask 0x3F goes out padded as 003F and 0 as 00000, record method 0 goes out
    // as 2, and a pair value of -1.0 goes out as 0.
    const CatalogueCase cases[] = {
        {"flash size", [](CDeviceCmd& d) { return d.queryFlashSize(); }, {"PMTK182,2,9"}, 0},
        {"log format", [&](CDeviceCmd& d) { return d.queryLogFormat(i1); }, {"PMTK182,2,2"}, 0},
        {"set log format", [](CDeviceCmd& d) { return d.setLogFormat(0x2003F); }, {"PMTK182,1,2,2003F"}, 0},
        {"set log format 0", [](CDeviceCmd& d) { return d.setLogFormat(0); }, {"PMTK182,1,2,00000"}, 0},
        {"set log format short", [](CDeviceCmd& d) { return d.setLogFormat(0x3F); }, {"PMTK182,1,2,003F"}, 0},
        {"time interval", [](CDeviceCmd& d) { return d.setTimeInterval(50); }, {"PMTK182,1,3,50"}, 0},
        {"distance default",
         [](CDeviceCmd& d) { return d.setDistanceInterval(CDeviceCmd::kDefaultInterval); },
         {"PMTK182,1,4,99999"},
         0},
        {"speed interval", [](CDeviceCmd& d) { return d.setSpeedInterval(100); }, {"PMTK182,1,5,100"}, 0},
        {"read time interval", [&](CDeviceCmd& d) { return d.queryTimeInterval(i1); }, {"PMTK182,2,3"}, 0},
        {"record method", [](CDeviceCmd& d) { return d.setRecordMethod(0); }, {"PMTK182,1,6,2"}, 0},
        {"memory used", [&](CDeviceCmd& d) { return d.queryMemoryUsed(i2); }, {"PMTK182,2,8"}, 0},
        {"record count", [&](CDeviceCmd& d) { return d.queryRecordCount(i3); }, {"PMTK182,2,10"}, 0},
        {"fix interval", [&](CDeviceCmd& d) { return d.queryFixInterval(i1); }, {"PMTK400"}, 0},
        {"set fix interval", [](CDeviceCmd& d) { return d.setFixInterval(200); }, {"PMTK300,200,0,0,0,0"}, 0},
        {"firmware", [&](CDeviceCmd& d) { return d.queryFirmware(text); }, {"PMTK605"}, 0},
        {"agps", [&](CDeviceCmd& d) { return d.queryAgpsStatus(window); }, {"PMTK607"}, 0},
        {"agps clear", [](CDeviceCmd& d) { return d.clearAgps(); }, {"PMTK127"}, 0},
        {"hot restart",
         [](CDeviceCmd& d) {
             // Nothing is awaited here, so the 0 is the lambda's own and the row really tests the
             // sentence on the wire.
             d.hotRestart();
             return 0;
         },
         {"PMTK101"},
         0},
        {"baud",
         [](CDeviceCmd& d) {
             // The logger is switched first, while both ends still share the old rate; the port
             // follows. The other way round, the sentence would leave at a rate the logger is not
             // yet using. Later rows depend on both ends having changed.
             d.setDeviceBaud(921600);
             return d.setPortBaud(921600); // the logger now listens only at the new rate
         },
         {"PMTK182,14,921600"},
         0},
        {"erase", [&](CDeviceCmd& d) { return d.eraseLogMemory(progress); }, {"PMTK182,6,1"}, 0},
        {"logging", [](CDeviceCmd& d) { return d.setLogging(0); }, {"PNKV182,LOG,1,0"}, 0},
        {"by seconds", [](CDeviceCmd& d) { return d.setLogBySeconds(20); }, {"PNKV182,SEC,20"}, 0},
        {"by distance", [](CDeviceCmd& d) { return d.setLogByDistance(0); }, {"PNKV182,DIS,0"}, 0},
        {"by speed", [](CDeviceCmd& d) { return d.setLogBySpeed(0); }, {"PNKV182,SPD,0"}, 0},
        {"switch mode", [&](CDeviceCmd& d) { return d.querySwitchMode(i1); }, {"PNKV000,MODE"}, 0},
        {"intervals",
         [&](CDeviceCmd& d) { return d.queryIntervalsProprietary(i1, i2, i3); },
         {"PNKV000,K2700MZ"},
         0},
        {"name", [&](CDeviceCmd& d) { return d.queryDeviceName(text); }, {"PNKV002,2"}, 0},
        {"set name", [](CDeviceCmd& d) { return d.setDeviceName("Kart 7"); }, {"PNKV002,1,Kart 7"}, 0},
        {"vibration", [&](CDeviceCmd& d) { return d.queryVibration(i1); }, {"PNKV003,0"}, 0},
        {"set vibration", [](CDeviceCmd& d) { return d.setVibration(1); }, {"PNKV003,2,1"}, 0},
        {"buzzer", [&](CDeviceCmd& d) { return d.queryBuzzer(i1); }, {"PNKV004,0"}, 0},
        {"set buzzer", [](CDeviceCmd& d) { return d.setBuzzer(0); }, {"PNKV004,2,0"}, 0},
        {"option 5", [&](CDeviceCmd& d) { return d.queryOption5(i1); }, {"PNKV005,1"}, 0},
        {"set option 5", [](CDeviceCmd& d) { return d.setOption5(1); }, {"PNKV005,2,1"}, 0},
        {"speed log", [&](CDeviceCmd& d) { return d.querySpeedDependentLog(i1, i2, i3); }, {"PNKV011,1"}, 0},
        {"speed log on", [](CDeviceCmd& d) { return d.setSpeedDependentLog(1); }, {"PNKV011,2,1"}, 0},
        {"thresholds", [](CDeviceCmd& d) { return d.setSpeedThresholds(15, 80); }, {"PNKV011,3,15,80"}, 0},
        {"dated write", [](CDeviceCmd& d) { return d.writeDatedSchedules("0"); }, {"PNKV012,0"}, 0},
        {"weekly write",
         [](CDeviceCmd& d) { return d.writeWeeklySchedules("1,3,1805,30"); },
         {"PNKV013,1,3,1805,30"},
         0},
        {"dated read", [&](CDeviceCmd& d) { return d.queryDatedSchedules(text); }, {"PNKV014"}, 0},
        {"weekly read", [&](CDeviceCmd& d) { return d.queryWeeklySchedules(text); }, {"PNKV015"}, 0},
        {"alarm", [&](CDeviceCmd& d) { return d.querySpeedAlarm(i1, i2); }, {"PNKV020,0"}, 0},
        {"set alarm", [](CDeviceCmd& d) { return d.setSpeedAlarm(120, 5); }, {"PNKV020,1,120,5"}, 0},
        {"erase proprietary", [](CDeviceCmd& d) { return d.eraseProprietary(); }, {"PNKV182,10,4"}, 0},
        {"rules", [&](CDeviceCmd& d) { return d.queryLogRules(ruleTexts); }, {"PNKV760,0"}, 0},
        {"write rules", [&](CDeviceCmd& d) { return d.writeLogRules(rules, 1, 0); }, {"PNKV760,1,T5A0B1"}, 0},
        {"5 Hz 770", [&](CDeviceCmd& d) { return d.queryFiveHz770(i1); }, {"PNKV770,0,7"}, 0},
        {"set 5 Hz 770", [](CDeviceCmd& d) { return d.setFiveHz770(1); }, {"PNKV770,7,1"}, 0},
        {"option 770", [&](CDeviceCmd& d) { return d.queryOption770(i1); }, {"PNKV770,0,11"}, 0},
        {"set option 770", [](CDeviceCmd& d) { return d.setOption770(0); }, {"PNKV770,11,0"}, 0},
        {"high rate", [&](CDeviceCmd& d) { return d.queryHighRateSwitch(i1); }, {"PNKV821,0"}, 0},
        {"set high rate", [](CDeviceCmd& d) { return d.setHighRateSwitch(1); }, {"PNKV821,2,1"}, 0},
        {"reset proprietary", [](CDeviceCmd& d) { return d.resetProprietarySettings(); }, {"PNKV999"}, 0},
        {"k2800b", [&](CDeviceCmd& d) { return d.queryK2800BSettings(k); }, {"PNKVK2800B,0"}, 0},
        {"k2800b flag", [](CDeviceCmd& d) { return d.setK2800BFlag(2, 1); }, {"PNKVK2800B,2,1"}, 0},
        {"k2800b pair",
         [](CDeviceCmd& d) { return d.setK2800BPair(4, 12.5, 3); },
         {"PNKVK2800B,4,12.5,3"},
         0},
        {"k2800b pair 0", [](CDeviceCmd& d) { return d.setK2800BPair(7, -1.0, 2); }, {"PNKVK2800B,7,0,2"}, 0},
        {"k2800b buzzer", [&](CDeviceCmd& d) { return d.queryK2800BBuzzer(i1, i2); }, {"PNKVK2800B,8,0"}, 0},
        {"k2800b set buzzer",
         [](CDeviceCmd& d) { return d.setK2800BBuzzer(1, 0); },
         {"PNKVK2800B,8,1,1,0"},
         0},
        {"k2800b defaults", [](CDeviceCmd& d) { return d.restoreK2800BDefaults(); }, {"PNKVK2800B,9"}, 0},
    };
    for (const CatalogueCase& tc : cases)
    {
        // Without this the comparison below would also see the sentences of earlier rows.
        sim().clearQueries();
        EXPECT_EQ(tc.run(c), tc.result) << tc.what;
        // The sentences that await nothing pause after sending; the others were answered.
        testenv::pollUntil([&] { return sim().written().size() >= tc.wire.size(); }, std::chrono::seconds(2));
        // Comparing the joined text checks count and order together: a resent sentence would show
        // up as an extra line.
        EXPECT_EQ(joined(sim().written()), joined(tc.wire)) << tc.what;
        for (const SimQuery_S& q : sim().queries())
            EXPECT_TRUE(q.checksumOk) << tc.what;

        // What the reply gave.
        const std::string what = tc.what;
        // Rows without a branch here are checked by their sentence and result alone.
        if (what == "flash size")
        {
            EXPECT_EQ(c.flashSize(), CDeviceCmd::kFlash8MiB);
        }
        else if (what == "log format")
        {
            EXPECT_EQ(i1, 0x2003F);
        }
        else if (what == "read time interval")
        {
            EXPECT_EQ(i1, 50);
        }
        else if (what == "memory used")
        {
            EXPECT_EQ(i2, 0x1F400);
        }
        else if (what == "record count")
        {
            // The seed 3E8 is hexadecimal: 3 * 256 + 14 * 16 + 8 = 1000.
            EXPECT_EQ(i3, 1000);
        }
        else if (what == "fix interval")
        {
            // The test seeds no fix interval, so 1000 is the simulator's own starting value; the
            // row that sets 200 comes later.
            EXPECT_EQ(i1, 1000);
        }
        else if (what == "firmware")
        {
            // The reply's comma is kept: the text is the rest of the reply and not just its first
            // field.
            EXPECT_STREQ(text.c_str(), "AXN_1.0,0001");
        }
        else if (what == "intervals")
        {
            // Packs three results into one number. Had the seeds 30 and 40 survived, it would be
            // 203040 and not 200000.
            EXPECT_EQ(i1 * 10000 + i2 * 100 + i3, 20 * 10000); // as set just before
        }
        else if (what == "name")
        {
            EXPECT_STREQ(text.c_str(), "  Track Day ");
        }
        else if (what == "dated read")
        {
            EXPECT_STREQ(text.c_str(), "0");
        }
        else if (what == "weekly read")
        {
            EXPECT_STREQ(text.c_str(), "1,3,1805,30");
        }
        else if (what == "alarm")
        {
            // 120 * 100 + 5: the seeded speed and seconds, read before the row that sets the
            // alarm.
            EXPECT_EQ(i1 * 100 + i2, 12005);
        }
        else if (what == "rules")
        {
            // ASSERT, because the next line indexes the second entry. The seed T5A0,A1L10H60 must
            // split at its comma into two rules.
            ASSERT_EQ(ruleTexts.size(), 2u);
            EXPECT_STREQ(ruleTexts[1].c_str(), "A1L10H60");
        }
        else if (what == "k2800b")
        {
            EXPECT_EQ(k.flags[0], 1);
            EXPECT_DOUBLE_EQ(k.values[0], 12.5);
            EXPECT_EQ(k.counts[0], 3);
        }
        else if (what == "k2800b buzzer")
        {
            // i2 still holds 5 from the alarm row, so a sum of 0 shows that the query wrote it.
            EXPECT_EQ(i1 * 10 + i2, 0);
        }
        else if (what == "agps")
        {
            EXPECT_EQ(window.days, 7);
            // Week 1400 of the GPS epoch: 2006-11-05 00:00 UTC.
            EXPECT_EQ(window.start.seconds, 1162684800);
            // 7 * 86400 seconds, in agreement with the 7 days above.
            EXPECT_EQ(window.end.seconds - window.start.seconds, 604800);
        }
    }
    // The write commands reached the logger.
    EXPECT_EQ(sim().setting("name"), "Kart 7");
    EXPECT_EQ(sim().setting("baud"), "921600");
}

// Replies with the wrong shape leave the command without result (2), and what it would have
// read untouched.
TEST_F(DeviceCmdTest, RepliesWithoutTheNeededFieldCountGiveTwo)
{
    CDeviceCmd& c = attach(3, 1);
    struct Case
    {
        const char* request;
        const char* reply;
        std::function<int(CDeviceCmd&)> run;
    };
    // Start values that none of the replies below contain, so any write to an output shows. They
    // are not reset between cases, since no case may change them.
    int value = -7;
    zqAString_C text("untouched");
    // The replies miss the expected shape in both directions: the mask reply has an extra field
    // after 2003F, while the vibration reply ends before its value.
    const Case cases[] = {
        {"PMTK182,2,2", "PMTK182,3,2,2003F,1", [&](CDeviceCmd& d) { return d.queryLogFormat(value); }},
        {"PNKV002,2", "PNKV002,0,a,b", [&](CDeviceCmd& d) { return d.queryDeviceName(text); }},
        {"PNKV003,0", "PNKV003,0", [&](CDeviceCmd& d) { return d.queryVibration(value); }},
        {"PMTK400", "PMTK500,200,0,0", [&](CDeviceCmd& d) { return d.queryFixInterval(value); }},
        {"PNKV014", "PNKV014,1,2,3,4,5,6,7,8,9,10,11",
         [&](CDeviceCmd& d) { return d.queryDatedSchedules(text); }},
    };
    for (const Case& tc : cases)
    {
        SimReply_S row;
        row.request = tc.request;
        row.replies = {tc.reply};
        // The catalogue knows these requests too; the added row answers in its place.
        sim().addReply(row);
        EXPECT_EQ(tc.run(c), 2) << tc.request;
        EXPECT_EQ(value, -7) << tc.request;
        EXPECT_STREQ(text.c_str(), "untouched") << tc.request;
        // Answered at once: no resend.
        EXPECT_EQ(sim().queryCount(tc.request), 1) << tc.request;
    }
}

// The receiver's negative acknowledgement ends the command at once with 2: no resend, and no
// waiting out the command's time (an erase waits up to 100 s for its answer). Protocol time
// stands still meanwhile, so only the refusal can end the command.
TEST_F(DeviceCmdTest, NegativeAcknowledgementsEndTheCommandAtOnce)
{
    CDeviceCmd& c = attach(3, 1);
    // Moves only when advanceMs is called, so no protocol timeout can pass by itself.
    CManualDevClock still;
    DeviceProgress_S progress;
    struct Case
    {
        // Matched as the start of a sentence: "PMTK182,1,2," stands for the whole
        // PMTK182,1,2,003F. The count at the end of the loop relies on the same matching.
        const char* request;
        // Goes into the simulator's refusal. Both values used here must lead to the same result,
        // 2.
        int flag;
        std::function<int(CDeviceCmd&)> run;
    };
    const Case cases[] = {
        {"PMTK182,6,1", 1, [&](CDeviceCmd& d) { return d.eraseLogMemory(progress); }},
        {"PMTK182,1,2,", 2, [](CDeviceCmd& d) { return d.setLogFormat(0x3F); }},
        {"PMTK300,", 2, [](CDeviceCmd& d) { return d.setFixInterval(200); }},
        {"PMTK127", 1, [](CDeviceCmd& d) { return d.clearAgps(); }},
    };
    for (const Case& tc : cases)
    {
        SimReply_S row;
        row.request = tc.request;
        row.refuse = tc.flag;
        // One refusal, after which the row is used up and the catalogue answers the repeated
        // command at the end of the loop.
        row.answerLimit = 1;
        sim().addReply(row);
        sim().clearQueries();
        // The clock is exchanged while no command is running: here before the worker starts, and
        // back again after its result has been collected.
        c.setClock(still);
        // Runs on a worker because the call would block for good if the refusal were missed while
        // the clock stands still. This thread stays free to notice that and move the clock on.
        std::future<int> result = std::async(std::launch::async, [&] { return tc.run(c); });
        // These 30 seconds are real time, independent of the stopped protocol clock.
        const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(ended) << tc.request << ": the refusal did not end the command";
        // A command that missed the refusal ends once its own waits have run out.
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            still.advanceMs(200000);
        EXPECT_EQ(result.get(), 2) << tc.request;
        // The fixture's command outlives the local clock, so it goes back to the fixture's clock
        // before the test ends.
        c.setClock(m_clock);
        EXPECT_EQ(sim().queryCount(tc.request), 1) << tc.request;
        // Asked again, the logger acknowledges.
        EXPECT_EQ(tc.run(c), 0) << tc.request;
    }
}

// Covers the size derived from the identifier and the fallback. The identifiers ending in 17 give
// 8 MiB; the one ending in 16 gives 4 MiB, as does the short C2.
TEST_F(DeviceCmdTest, FlashSizeFromTheIdentifier)
{
    CDeviceCmd& c = attach(3, 1);
    struct Case
    {
        const char* id;
        unsigned size;
    };
    const Case cases[] = {{"1C2017", CDeviceCmd::kFlash8MiB},
                          {"EF4017", CDeviceCmd::kFlash8MiB},
                          {"C22016", CDeviceCmd::kFlash4MiB},
                          {"C2", CDeviceCmd::kFlash4MiB}};
    for (const Case& tc : cases)
    {
        sim().setSetting("flashid", tc.id);
        EXPECT_EQ(c.queryFlashSize(), 0);
        EXPECT_EQ(c.flashSize(), tc.size) << tc.id;
    }
    // No reply: 4 MiB and result 2.
    SimReply_S silent;
    silent.request = "PMTK182,2,9";
    // More than the three sends the command makes, so none of them gets an answer.
    silent.ignoreFirst = 100;
    // First brings the stored size to 8 MiB. Otherwise the 4 MiB expected after the failed query
    // could be left over from the last table case.
    sim().setSetting("flashid", "1C2017");
    EXPECT_EQ(c.queryFlashSize(), 0);
    EXPECT_EQ(c.flashSize(), CDeviceCmd::kFlash8MiB);
    // Added only after the successful query, which still needed the catalogue's reply.
    sim().addReply(silent);
    sim().clearQueries();
    EXPECT_EQ(c.queryFlashSize(), 2);
    EXPECT_EQ(c.flashSize(), CDeviceCmd::kFlash4MiB);
    EXPECT_EQ(sim().queryCount("PMTK182,2,9"), 3); // sent and resent twice
}

// Two lost replies are the most a query survives: the third send is its last, and here it is the
// one answered.
TEST_F(DeviceCmdTest, DroppedRepliesAreRecoveredByResending)
{
    CDeviceCmd& c = attach(3, 1);
    SimReply_S row;
    row.request = "PMTK182,2,8";
    row.ignoreFirst = 2; // then the catalogue answers
    sim().addReply(row);
    // Hexadecimal text, so the value read is 1024.
    sim().setSetting("used", "400");
    int used = 0;
    EXPECT_EQ(c.queryMemoryUsed(used), 0);
    EXPECT_EQ(used, 0x400);
    EXPECT_EQ(sim().queryCount("PMTK182,2,8"), 3);
}

// A reply that arrives after its command has given up must neither change the caller's value nor
// be taken as the answer to the next request of the same kind.
TEST_F(DeviceCmdTest, LateReplyAfterGivingUpIsIgnored)
{
    CDeviceCmd& c = attach(3, 1);
    // No fixes: the wait below must see the late reply itself arrive, not a fix ahead of it.
    sim().setChatter("", 0);
    SimReply_S silent;
    silent.request = "PMTK182,2,8";
    // Equal to the number of sends, so the first query fails with 2 and uses the row up. The
    // second query then reaches the catalogue.
    silent.ignoreFirst = 3;
    sim().addReply(silent);
    int used = -1;
    EXPECT_EQ(c.queryMemoryUsed(used), 2);
    EXPECT_EQ(used, -1);
    // The logger answers after all: nothing waits for it.
    const int64_t before = c.lastReplyTime();
    // The same kind of reply as the next query awaits, but with a value far from 0x10, so a mix-up
    // would show in the last check.
    sim().sendSentence("PMTK182,3,8,DEAD");
    ASSERT_TRUE(testenv::pollUntil([&] { return c.lastReplyTime() != before; }, std::chrono::seconds(2)));
    // The next request gets its own reply, not the stale one.
    sim().setSetting("used", "10");
    EXPECT_EQ(c.queryMemoryUsed(used), 0);
    EXPECT_EQ(used, 0x10);
}

// Each case answers the first send with given bytes and leaves the resends unanswered, so the
// result depends on whether those bytes were accepted.
TEST_F(DeviceCmdTest, ChecksumRules)
{
    CDeviceCmd& c = attach(3, 1);
    struct Case
    {
        const char* what;
        std::string bytes;
        // True expects result 0 and the value 0x1A; false expects the command to run out of sends
        // and return 2.
        bool taken;
    };
    const std::string good = CSimLogger::frame("PMTK182,3,8,1A");
    // The frame up to but not including the asterisk, to which withSum can attach other digits.
    const std::string star = good.substr(0, good.find('*'));
    auto withSum = [&](const std::string& digits) { return star + "*" + digits + "\r\n"; };
    // The two checksum digits apart. The wrong-checksum case changes the high one: 0 becomes 1 and
    // anything else becomes 0, so the sum differs whatever the right one is.
    std::string hi = good.substr(good.find('*') + 1, 1);
    std::string lo = good.substr(good.find('*') + 2, 1);
    // A body whose checksum's low digit is a letter.
    const std::string letterBody = "PMTK182,3,8,1C";
    const std::string letterFramed = CSimLogger::frame(letterBody);
    const std::string letterLow = letterFramed.substr(letterFramed.find('*') + 2, 1);
    // The step to lower case below is arithmetic on a letter and would make no sense for a digit,
    // so the test stops here if the body is changed to one with another kind of checksum.
    ASSERT_TRUE(letterLow[0] >= 'A' && letterLow[0] <= 'F') << letterFramed;
    // The checksum keeps its numeric value and changes only in letter case, so case alone decides
    // the rejection.
    std::string lowerLow = letterFramed;
    lowerLow[lowerLow.find('*') + 2] = static_cast<char>(letterLow[0] - 'A' + 'a');
    // In the last case the sentence has no checksum and its final field, 9, is dropped. What
    // remains ends in 1A, the same value as in the good sentence.
    const Case cases[] = {
        {"good", good, true},
        {"wrong checksum", withSum(hi == "0" ? "1" + lo : "0" + lo), false},
        {"lower-case second digit", lowerLow, false},
        {"no checksum, last field lost", "$PMTK182,3,8,1A,9\r\n", true},
    };
    for (const Case& tc : cases)
    {
        SimReply_S row;
        row.request = "PMTK182,2,8";
        row.raw = tc.bytes;
        row.answerLimit = 1;
        // Removes the rows of the case before, whose silent row could still swallow this case's
        // request.
        sim().clearReplies();
        sim().addReply(row);
        // Takes over once the row above has answered. Without it, the catalogue would answer the
        // resend correctly and a rejected sentence would still end in 0.
        SimReply_S silent;
        silent.request = "PMTK182,2,8";
        silent.ignoreFirst = 100;
        sim().addReply(silent);
        int used = -1;
        EXPECT_EQ(c.queryMemoryUsed(used), tc.taken ? 0 : 2) << tc.what;
        if (tc.taken)
        {
            EXPECT_EQ(used, 0x1A) << tc.what;
        }
    }
}

namespace
{
// Records the pauses taken.
class CSleepCountingClock : public CScaledDevClock
{
public:
    CSleepCountingClock() : CScaledDevClock(devtest::kTimeFactor) {}
    // Notes the pause as requested, in protocol milliseconds, and then really takes it, so the
    // pacing on the line stays as it is.
    void sleepMs(int ms) override
    {
        sleeps.push_back(ms);
        CScaledDevClock::sleepMs(ms);
    }
    std::vector<int> sleeps;
};

// Records how the bytes were handed to the port.
class CPieceRecordingCmd : public CDeviceCmd
{
public:
    using CDeviceCmd::CDeviceCmd;
    // One byte count per write, in the order sent; the tests clear it between sentences.
    std::vector<size_t> pieces;

protected:
    // Passes the bytes on, so the simulator still receives the sentence and can answer.
    void writePort(const char* bytes, size_t count) override
    {
        pieces.push_back(count);
        CDeviceCmd::writePort(bytes, count);
    }
};
} // namespace

// At high speed a sentence is cut into pieces of at most six bytes with pauses, and the logger
// must still see one whole sentence.
TEST_F(DeviceCmdTest, HighSpeedSendsSixBytePieces)
{
    // A simulator of its own, because the fixture's attach() creates a plain command object and
    // this test needs the recording one.
    CSimLogger s;
    s.enableCatalogue();
    CPieceRecordingCmd c(3, 7, 115200, m_clock);
    ASSERT_EQ(c.attach(devtest::openSimPort(s), 1), 0);
    c.setHighSpeed(true);
    const char* sentence = c.buildSentence("PMTK4001");
    // One dollar sign, 8 characters of body, 3 for the asterisk and checksum, and 2 for the line
    // end: 14 bytes, hence pieces of 6, 6 and 2.
    ASSERT_EQ(std::strlen(sentence), 14u);
    CSleepCountingClock counting;
    c.setClock(counting);
    c.sendSentence(sentence);
    // Back to the fixture's clock, so that later pauses stay out of the count.
    c.setClock(m_clock);
    EXPECT_EQ(c.pieces, (std::vector<size_t>{6, 6, 2}));
    // As many pauses as pieces: gaps between the pieces alone would give two.
    EXPECT_EQ(counting.sleeps, std::vector<int>(3, CDeviceCmd::kHighSpeedPieceGapMs));
    // The bytes arrive asynchronously, so wait for them; ASSERT, because the next lines index the
    // first entry.
    ASSERT_TRUE(testenv::pollUntil([&] { return s.written().size() == 1; }, std::chrono::seconds(2)));
    EXPECT_EQ(s.written()[0], "PMTK4001");
    EXPECT_TRUE(s.queries()[0].checksumOk);
    // Commands go out in pieces too, and their replies still come back.
    int used = 0;
    c.pieces.clear();
    EXPECT_EQ(c.queryMemoryUsed(used), 0);
    // PMTK182,2,8 has 11 characters and makes 17 bytes once framed: 6 + 6 + 5.
    EXPECT_EQ(c.pieces, (std::vector<size_t>{6, 6, 5}));
    // At the normal rate a sentence goes out in one write.
    c.setHighSpeed(false);
    c.pieces.clear();
    c.sendSentence(c.buildSentence("PMTK4001"));
    EXPECT_EQ(c.pieces, (std::vector<size_t>{14}));
}

// The restore sequence has a fixed first and last sentence; what goes between them depends on
// vendor and model.
TEST_F(DeviceCmdTest, RestoreDefaultsPerVendorAndModel)
{
    struct Case
    {
        int vendor;
        int model;
        std::vector<std::string> wire;
    };
    // The mask set to 0 and the three intervals to the default value, in the order in which they
    // must be sent.
    const std::vector<std::string> receiverDefaults = {"PMTK182,1,2,00000", "PMTK182,1,3,99999",
                                                       "PMTK182,1,4,99999", "PMTK182,1,5,99999"};
    // Puts PMTK182,9 before the model's own sentences and PMTK103 after them; {"PNKV999"} thus
    // becomes three sentences and an empty list two. The list is taken by value, so
    // receiverDefaults stays as it is for its second use.
    auto seq = [](std::vector<std::string> middle) {
        middle.insert(middle.begin(), "PMTK182,9");
        middle.push_back("PMTK103");
        return middle;
    };
    const Case cases[] = {
        {5, 11, seq({"PNKVK2800B,9"})}, // K2800B family
        {3, 1, seq({"PNKV999"})},       // a rules model
        {3, 8, seq({})},                // restores itself
        {3, 20, seq({"PNKV999"})},      // model 20
        {3, 10, seq(receiverDefaults)}, // other models of vendor 3
        {5, 4, seq({"PNKV999"})},       // K2700MZ2
        {5, 6, seq({"PMTK182,1,3,99999", "PMTK182,1,4,99999", "PMTK182,1,5,99999"})}, // mask kept
        {22, 1, seq(receiverDefaults)},                                               // other vendors
    };
    for (const Case& tc : cases)
    {
        // A new simulator and command object for each case, so there are no earlier sentences to
        // clear.
        CDeviceCmd& c = attach(tc.vendor, tc.model);
        DeviceProgress_S progress;
        EXPECT_EQ(c.restoreDefaults(progress), 0) << tc.vendor << "/" << tc.model;
        // The outcome of the wait is not checked here: if a sentence is missing, the comparison
        // below shows which one.
        testenv::pollUntil([&] { return sim().written().size() >= tc.wire.size(); }, std::chrono::seconds(2));
        EXPECT_EQ(joined(sim().written()), joined(tc.wire)) << tc.vendor << "/" << tc.model;
    }
    // Not acknowledged: the cold restart still goes out and the result is 2.
    CDeviceCmd& c = attach(3, 10);
    SimReply_S silent;
    silent.request = "PMTK182,9";
    silent.ignoreFirst = 100;
    sim().addReply(silent);
    // A shorter wait for this one: the acknowledgement may take 100 s.
    CScaledDevClock fast(2000);
    // At this rate 100 s of protocol time pass in 50 ms.
    c.setClock(fast);
    DeviceProgress_S progress;
    EXPECT_EQ(c.restoreDefaults(progress), 2);
    testenv::pollUntil([&] { return sim().written().size() >= 2; }, std::chrono::seconds(2));
    // The unanswered first sentence is sent once and not repeated, and the receiver defaults that
    // model 10 would otherwise get are skipped.
    EXPECT_EQ(joined(sim().written()), joined({"PMTK182,9", "PMTK103"}));
    // The command belongs to the fixture and outlives the local clock.
    c.setClock(m_clock);
}

// Checks the text built from a rule list in both dialects, without sending anything: logRulesBody
// is static and returns the bare body without frame or checksum.
TEST_F(DeviceCmdTest, LogRuleTexts)
{
    struct Case
    {
        const char* what;
        std::vector<LogRule_S> rules;
        // Whether the flags B and V are written at all. With 0 the flag is left out whatever the
        // rule holds; with 1 it appears even when its value is 0.
        int capB, capV;
        const char* standard;
        // For rules with flag A at 0 this dialect writes T, D and S even when unset, as -1. With
        // flag A at 1 the text equals the standard one.
        const char* alt;
    };
    // Speed comes before distance here, as in CLogRuleList::add, although the second dialect
    // writes D ahead of S.
    auto rule = [](int t, int s, int d, int l, int h, int lt, int mt, int ht, uint8_t a, uint8_t b,
                   uint8_t v) { return LogRule_S{t, s, d, l, h, lt, mt, ht, a, b, v}; };
    // The speed limits go out divided by ten, so 100 and 600 become L10 and H60, while the band
    // times 30, 15 and 5 are written unchanged.
    const Case cases[] = {
        {"empty list", {}, 1, 1, "PNKV760,1", "PNKV760,1"},
        {"all -1",
         {rule(-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0)},
         0,
         0,
         "PNKV760,1,A0",
         "PNKV760,1,T-1D-1S-1A0"},
        {"time and speed, caps 4/5 set",
         {rule(5, 30, -1, -1, -1, -1, -1, -1, 0, 1, 0)},
         1,
         1,
         "PNKV760,1,T5S30A0B1V0",
         "PNKV760,1,T5D-1S30A0B1V0"},
        {"speed bands, only V",
         {rule(-1, -1, -1, 100, 600, 30, 15, 5, 1, 0, 1), rule(1, -1, 10, -1, -1, -1, -1, -1, 0, 0, 0)},
         0,
         1,
         "PNKV760,1,A1L10H60LT30MT15HT5V1,T1D10A0V0",
         "PNKV760,1,A1L10H60LT30MT15HT5V1,T1D10S-1A0V0"},
    };
    for (const Case& tc : cases)
    {
        CLogRuleList list;
        for (const LogRule_S& r : tc.rules)
            list.add(r.timeSeconds, r.speedKmh, r.distanceMetres, r.lowSpeed, r.highSpeed, r.lowSpeedTime,
                     r.midSpeedTime, r.highSpeedTime, r.flagA, r.flagB, r.flagV);
        EXPECT_STREQ(CDeviceCmd::logRulesBody(list, tc.capB, tc.capV, false).c_str(), tc.standard) << tc.what;
        EXPECT_STREQ(CDeviceCmd::logRulesBody(list, tc.capB, tc.capV, true).c_str(), tc.alt) << tc.what;
    }
}

TEST_F(DeviceCmdTest, AgpsStatusNeedsSixFields)
{
    CDeviceCmd& c = attach(3, 1);
    // The end has its week but no seconds, so the reply is one field short: result 2, and the
    // window keeps its initial 0 days.
    sim().setSetting("agps", "4,2000,3600,2001");
    AgpsWindow_S window;
    EXPECT_EQ(c.queryAgpsStatus(window), 2);
    EXPECT_EQ(window.days, 0);
    // Start and end lie in the same week, 90000 - 3600 = 86400 seconds apart, which is one day.
    sim().setSetting("agps", "6,2000,3600,2000,90000");
    EXPECT_EQ(c.queryAgpsStatus(window), 0);
    EXPECT_EQ(window.days, 1);
    EXPECT_EQ(window.end.seconds - window.start.seconds, 90000 - 3600);
}

// The helpers are static, so this test needs neither the fixture nor a simulator.
TEST(DeviceCmdHex, HexHelpers)
{
    EXPECT_EQ(CDeviceCmd::hexToInt("1F400"), 0x1F400);
    EXPECT_EQ(CDeviceCmd::hexToInt("ff"), 255);
    EXPECT_EQ(CDeviceCmd::hexToInt("1G"), 0x10); // a stray character counts as 0
    EXPECT_EQ(CDeviceCmd::hexToInt(""), 0);
    uint8_t out[4] = {};
    // The result counts the digits used and not the bytes written: here 4 digits fill 2 bytes. The
    // buffer starts zeroed, so out[2] shows that the odd digit left nothing behind.
    EXPECT_EQ(CDeviceCmd::hexToBytes("0aFf1", out, 4), 4); // the odd last digit is ignored
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0);
    // Ten digits are offered but two bytes hold only four of them, so the result is 4 again.
    EXPECT_EQ(CDeviceCmd::hexToBytes("0102030405", out, 2), 4); // never beyond the buffer
}

// Separates result 1, where there is no port to talk through, from result 2, where a logger was
// asked in vain.
TEST_F(DeviceCmdTest, AttachRefusesAndDetachCloses)
{
    CSimLogger s;
    CDeviceCmd c(3, 7, 115200, m_clock);
    EXPECT_EQ(c.attach(nullptr, 1), 1);
    // A port object that exists but was never opened is refused like a null one.
    EXPECT_EQ(c.attach(std::make_unique<CSerialPort>(), 1), 1);
    // A refused port is closed: the next one opens the simulator's end again.
    EXPECT_EQ(c.attach(devtest::openSimPort(s), -1), 1);
    EXPECT_EQ(c.attach(devtest::openSimPort(s), 1), 0);
    int used = 0;
    // Succeeds because the command is attached.
    EXPECT_EQ(c.setPortBaud(921600), 0);
    c.detach();
    EXPECT_FALSE(c.attached());
    // After detaching, commands return 1 at once and do not go through the sends and waits that
    // end in 2.
    EXPECT_EQ(c.queryMemoryUsed(used), 1);
    DeviceProgress_S progress;
    CDeviceInfo info;
    // The call that reads the whole configuration follows the same rule as a single query.
    EXPECT_EQ(c.readDeviceConfig(info, progress), 1);
}
