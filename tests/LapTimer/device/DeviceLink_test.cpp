/*
 * Drives the link's opening handshake against a simulated logger on a port of its own. Opening
 * sends the identity query, waits for a framed answer with a valid checksum, and looks the model
 * name up in the table of the given vendor type. The outcome is 0 for a known model, 14 when no
 * usable identity arrives and 1 when the port cannot be opened. After success a reader keeps
 * running until the link is closed or its port is detached. Most tests use a sped-up clock; the
 * two at the end measure real time.
 */
#include "DeviceLink.h"

#include "DevClock.h"
#include "Platform/serial/SerialPort.h"
#include "support/Poll.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>

namespace
{
// Protocol time 20 times faster than real time: the 9 s of an unanswered handshake pass in
// under half a second, while the simulator answers within a few real milliseconds.
constexpr int kTimeFactor = 20;

// Opens with a progress object that has no callback set, for the tests that look only at the
// result.
int openLink(CDeviceLink& link)
{
    DeviceProgress_S progress;
    return link.open(progress);
}

// The clock is a fixture member, so it outlives the links that the test bodies create with it.
class DeviceLinkTest : public ::testing::Test
{
protected:
    CScaledDevClock m_clock{kTimeFactor};
};

// Uses the steady clock, so that a change of the system time during a test cannot distort the
// measured span.
int64_t realMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TEST_F(DeviceLinkTest, IdentifiesModelsOfEachVendorTable)
{
    struct Case
    {
        int vendor;
        const char* answer;
        int result;
        int model;
    };
    // The vendor type selects the table: NKV_671 is model 10 for vendor 3 but unknown for vendor
    // 7. An unknown name gives result 14 and leaves the model id at -1.
    const Case cases[] = {
        {3, "NKV_671", 0, 10},   {3, "nkv_671", 0, 10}, // names compare without case
        {3, "NKV_999", 0, 0},                           // prefix of row 0
        {5, "plv2700y", 0, 1},                          // row 2, case ignored
        {5, "7500RR", 0, 22},    {5, "PLV-9999", 0, 0}, // row 0's prefix
        {5, "plv-9999", 14, -1},                        // the prefix compares with case
        {5, "ABC", 14, -1},      {13, "FJQs", 0, 1},
        {22, "DVK_512A+", 0, 1}, {23, "NKV_513G-rev2", 0, 0}, // any text beginning with the model name
        {23, "NKV_634", 14, -1}, {7, "NKV_671", 14, -1},      // no table for the vendor type
    };
    for (const Case& c : cases)
    {
        // A new simulator for each case lets the query count start at zero.
        CSimLogger sim;
        sim.addIdentity(c.answer);
        CDeviceLink link(c.vendor, sim.portNumber(), 115200, m_clock);
        EXPECT_EQ(openLink(link), c.result) << c.vendor << " " << c.answer;
        EXPECT_EQ(link.modelId(), c.model) << c.vendor << " " << c.answer;
        EXPECT_EQ(link.readerRunning(), c.result == 0);
        // One query also for the names that are not found: a readable answer with an unknown model
        // is final and is not asked for again.
        EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 1);
        // The query went out framed with its checksum.
        EXPECT_TRUE(sim.queries().at(0).checksumOk);
    }
}

TEST_F(DeviceLinkTest, LoggerAnsweringOnlyTheThirdQueryIsIdentified)
{
    CSimLogger sim;
    // The 2 makes the simulator pass over two queries before it answers. The third is the last one
    // the link sends, so this is the latest answer that can still succeed.
    sim.addIdentity("WN-K2700MZ", 2);
    CDeviceLink link(5, sim.portNumber(), 115200, m_clock);
    EXPECT_EQ(openLink(link), 0);
    EXPECT_EQ(link.modelId(), 6);
    EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 3);
}

TEST_F(DeviceLinkTest, SilentLoggerGives14AfterThreeQueriesAndFreesThePort)
{
    CSimLogger sim;
    // Other sentences keep arriving, so the port is not dead; they must not be taken for an answer
    // to the query.
    sim.setChatter("GPGGA,120000,4807.038,N", 5);
    CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
    EXPECT_EQ(openLink(link), 14);
    EXPECT_EQ(link.modelId(), -1);
    EXPECT_FALSE(link.readerRunning());
    EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 3);
    // After a failed open there is no port left to hand over.
    EXPECT_EQ(link.detachPort(), nullptr);
    // Closed again: the port can be opened exclusively.
    CSerialPort port;
    port.openPath(sim.path());
    EXPECT_TRUE(port.isOpen());
}

TEST_F(DeviceLinkTest, RefusesBrokenAnswersWithoutCrashing)
{
    // Far longer than any real field, to show that the length of an answer cannot break the
    // reader.
    const std::string longField(5000, 'N');
    struct Case
    {
        const char* name;
        SimReply_S row;
    };
    // Sends the bytes exactly as given, for answers whose framing itself is broken.
    auto raw = [](std::string bytes) {
        SimReply_S r;
        r.request = "PNKV000,NKV";
        r.raw = std::move(bytes);
        return r;
    };
    // Takes sentence bodies only; the simulator adds the frame and, if asked, spoils the checksum.
    auto replies = [](std::vector<std::string> bodies, bool corrupt = false) {
        SimReply_S r;
        r.request = "PNKV000,NKV";
        r.replies = std::move(bodies);
        r.corruptChecksum = corrupt;
        return r;
    };
    const Case cases[] = {
        {"bad checksum", replies({"PNKV001,NKV_671"}, true)},
        {"three fields", replies({"PNKV001,NKV_671,X"})},
        {"one field", replies({"PNKV001"})},
        {"no star", raw("$PNKV001,NKV_671\r\n")},
        {"bad checksum characters", raw("$PNKV001,NKV_671*ZZ\r\n")},
        {"over-long field", raw("$PNKV001," + longField + "*00\r\n")},
        {"over-long model", replies({"PNKV001," + std::string(4000, 'M')})},
        {"garbage", raw(std::string("\x00\xff$$$***,,,\r\r\n\n$*", 20) + std::string(9000, '$'))},
        {"other sentence", replies({"PNKV002,NKV_671"})},
    };
    for (const Case& c : cases)
    {
        CSimLogger sim;
        sim.addReply(c.row);
        CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
        EXPECT_EQ(openLink(link), 14) << c.name;
        EXPECT_EQ(link.modelId(), -1) << c.name;
    }
}

TEST_F(DeviceLinkTest, ResendRecoversFromCorruptedSplitOrLateAnswers)
{
    struct Case
    {
        const char* name;
        std::vector<SimReply_S> rows;
        int queries;
    };
    // Answers a single time and with a wrong checksum. The limit of 1 lets the second query fall
    // through to the next row.
    SimReply_S corruptOnce;
    corruptOnce.request = "PNKV000,NKV";
    corruptOnce.replies = {"PNKV001,NKV_634"};
    corruptOnce.corruptChecksum = true;
    corruptOnce.answerLimit = 1;
    // The other rows are copies of this one, so they share its request and answer. A limit of 0
    // means it answers without limit.
    SimReply_S good = corruptOnce;
    good.corruptChecksum = false;
    good.answerLimit = 0;
    SimReply_S split = good;
    // The answer comes in pieces of three bytes, so the link has to join several reads into one
    // sentence.
    split.splitBytes = 3;
    split.splitGapMs = 2;
    SimReply_S late = good;
    late.delayMs = 60; // 1.2 s of protocol time: inside the 3 s before a resend
    SimReply_S noisy = good;
    noisy.raw = "$GPRMC,1,2*00\r\n" + CSimLogger::frame("GPGSA,A,3") + "garbage" +
                CSimLogger::frame("PNKV001,NKV_634");
    // The last number is the count of queries expected. Only the corrupted answer costs a second
    // one; the others must be recognised without a resend.
    const Case cases[] = {
        {"corrupted once", {corruptOnce, good}, 2},
        {"split in pieces", {split}, 1},
        {"late", {late}, 1},
        {"among other sentences", {noisy}, 1},
    };
    for (const Case& c : cases)
    {
        CSimLogger sim;
        // The order of the rows matters: the corrupt one has to be used up before the good one
        // replies.
        for (const SimReply_S& r : c.rows)
            sim.addReply(r);
        CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
        EXPECT_EQ(openLink(link), 0) << c.name;
        EXPECT_EQ(link.modelId(), 7) << c.name;
        EXPECT_EQ(sim.queryCount("PNKV000,NKV"), c.queries) << c.name;
    }
}

TEST_F(DeviceLinkTest, MissingOrBusyPortGives1)
{
    {
        CDeviceLink link(3, 254, 115200, m_clock); // no device behind it
        EXPECT_EQ(openLink(link), 1);
        EXPECT_EQ(link.detachPort(), nullptr);
    }
    CSimLogger sim;
    sim.addIdentity("NKV_671");
    // Port access is exclusive, so while this holder has the port open the link must fail.
    CSerialPort holder;
    holder.openPath(sim.path());
    ASSERT_TRUE(holder.isOpen());
    CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
    EXPECT_EQ(openLink(link), 1);
    // The link gave up before sending, so the simulator has seen nothing.
    EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 0);
}

struct ProgressSeen
{
    // The starting values differ from what a real call reports, so a callback that never ran is
    // noticed.
    int calls = 0;
    int lastPercent = -1;
    int port = 0;
};

bool recordProgress(int percent, void* user, int code, ...)
{
    auto* s = static_cast<ProgressSeen*>(user);
    EXPECT_EQ(code, 105);
    va_list args;
    va_start(args, code);
    // The port number comes as the first variable argument and must be read as int, the type it
    // was passed with.
    s->port = va_arg(args, int);
    va_end(args);
    s->lastPercent = percent;
    ++s->calls;
    return true;
}

TEST_F(DeviceLinkTest, ReportsOpeningThroughTheProgressCallback)
{
    ProgressSeen seen;
    DeviceProgress_S progress;
    // Opening is given the range from 10 to 40 percent of a larger job, so its last report must be
    // 40 and not 100.
    progress.init(recordProgress, &seen, 10, 40);
    CSimLogger sim;
    sim.addIdentity("NKV_671");
    CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
    EXPECT_EQ(link.open(progress), 0);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.lastPercent, 40);
    EXPECT_EQ(progress.percent, 40);
    EXPECT_EQ(seen.port, sim.portNumber());
}

TEST_F(DeviceLinkTest, DetachedPortStaysOpenForTheCommandSet)
{
    CSimLogger sim(SimChatter::Off); // the bytes read are exactly the answer
    sim.addIdentity("NKV_671");
    SimReply_S echo;
    echo.request = "PMTK605";
    echo.replies = {"PMTK705,AXN_1.0"};
    sim.addReply(echo);
    CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
    ASSERT_EQ(openLink(link), 0);
    // Ownership moves to the caller here and the reader stops, which is why a second detach
    // returns null.
    std::unique_ptr<CSerialPort> port = link.detachPort();
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(link.readerRunning());
    EXPECT_EQ(link.detachPort(), nullptr);
    ASSERT_TRUE(port->isOpen());

    // The new owner talks on it; nothing else reads it any more.
    const char* q = link.buildSentence("PMTK605");
    ASSERT_NE(q, nullptr);
    port->write(q, static_cast<DWORD>(strlen(q)));
    std::string got;
    char buf[64];
    // Reads until the line end, since one read may return only part of the answer. The limit of 20
    // reads keeps a missing answer from looping on.
    for (int i = 0; i < 20 && got.find('\n') == std::string::npos; ++i)
        got.append(buf, port->read(buf, sizeof buf));
    EXPECT_EQ(got, CSimLogger::frame("PMTK705,AXN_1.0"));
}

TEST_F(DeviceLinkTest, BuildSentenceRefusesTooLongBodyAndSendsNothing)
{
    CSimLogger sim;
    sim.addIdentity("NKV_671");
    CDeviceLink link(3, sim.portNumber(), 115200, m_clock);
    ASSERT_EQ(openLink(link), 0);
    const std::string body(506, 'A');
    EXPECT_EQ(link.buildSentence(body.c_str()), nullptr);
    // The refused body makes this send(nullptr), which must send nothing and do no harm.
    link.send(link.buildSentence(body.c_str()));
    // Sent last as a marker: once it has arrived, anything the call before had sent would have
    // arrived too. The two queries counted are the identity query and this one.
    link.send(link.buildSentence("PMTK000"));
    ASSERT_TRUE(testenv::pollUntil([&] { return sim.queries().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(sim.queries().size(), 2u);
    EXPECT_EQ(sim.queries().back().body, "PMTK000");
}

// In real time: the reader thread has ended when close or detach returns, and a slow logger is
// still found.
TEST(DeviceLinkRealTime, ReaderHasEndedWhenCloseOrDetachReturns)
{
    CSimLogger sim;
    sim.setChatter("GPGGA,120000,4807.038,N", 10);
    sim.addIdentity("NKV_671");
    // Both rounds use the same simulator, so the second open also shows that the first round
    // released the port.
    for (bool detach : {false, true})
    {
        CDeviceLink link(3, sim.portNumber(), 115200);
        ASSERT_EQ(openLink(link), 0);
        EXPECT_NE(link.lastSentenceMs(), 0);
        std::unique_ptr<CSerialPort> port;
        if (detach)
            port = link.detachPort();
        else
            link.close();
        EXPECT_FALSE(link.readerRunning()) << (detach ? "detach" : "close");
    }
}

TEST(DeviceLinkRealTime, LoggerAnsweringTheThirdQueryAfterSixSeconds)
{
    CSimLogger sim(SimChatter::Off); // silent until asked: the link first waits for a sentence
    sim.addIdentity("NKV_645E", 2);
    CDeviceLink link(3, sim.portNumber(), 115200);
    // Only a lower limit is checked, so a slow machine cannot fail the test.
    const int64_t start = realMs();
    EXPECT_EQ(openLink(link), 0);
    EXPECT_EQ(link.modelId(), 18);
    EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 3);
    // One second of waiting for a first sentence, then two unanswered queries of three seconds.
    EXPECT_GE(realMs() - start, 7000);
}
