/*
 * Drives the WiFi client against a simulated logger on the local host and compares the bytes sent,
 * the log lines and the files left on both sides. A frame is 0xFF, a group byte, a two-byte
 * big-endian length and then that many bytes, the first of them the sub command. The fixture
 * points the static settings at the simulator before it connects, and faults are set per group and
 * sub command to spoil chosen answers. Timeouts run on a hand-driven clock, so calls that must
 * time out run on a second thread while the test moves the time on.
 */
#include "TcpSocketConnect.h"

#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <unistd.h>

namespace
{
using testenv::SimWifiDelivery;
using testenv::SimWifiFault;

// Takes ints because 0xFF in a list of char would be a narrowing error. Appending one by one keeps
// embedded NULs, which a string literal without a length would cut off.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Seed 1 gives 1, 32, 63 and so on. As 31 is odd, all 256 byte values come up before the sequence
// repeats, NUL and 0xFF among them, and different seeds keep two files apart.
std::string pattern(size_t size, int seed = 7)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return out;
}

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Gives a test a connected client, an empty log and its own work folder. The simulator listens as
// a member, so its port is known before SetUp stores it in the settings.
class TcpSocketConnectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_work = testenv::makeTempDir("wifi");
        // The settings must be in place before socketConnect, which takes the host and port from
        // them.
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(wide(m_work));
        m_client = std::make_unique<CTcpSocketConnect>(m_clock);
        ASSERT_EQ(m_client->socketConnect(), 1);
        // Drops the lines of the connect itself, so a test sees only what its own calls log.
        m_log.clear();
    }
    // The client goes first, while the simulator, the log capture and the clock it was built with
    // still exist.
    void TearDown() override { m_client.reset(); }

    // Runs a call that waits on the device clock: once the simulator has the request whose
    // answer is faulted, the clock moves on until the call returns, at a pace that leaves the
    // simulator time to write what it does send.
    template <class Call> auto withClockRunning(uint8_t group, uint8_t subCommand, Call call)
    {
        // Without this, an equal request from an earlier call would end the wait below too soon.
        // It also means that a test sees only the requests of this call afterwards.
        m_sim.clearRequests();
        // The async policy is needed: a deferred call would not start before get(), and the loop
        // below would never see it ready.
        auto done = std::async(std::launch::async, call);
        m_sim.waitForRequest(group, subCommand);
        // Some 2 ms of real time stand for 100 ms on the device clock, so a wait of 10 s passes in
        // about 100 turns.
        while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            m_clock.advanceMs(100);
        return done.get();
    }

    // The name may hold subfolders, as in "tracks/bcn12.bin"; they are created below the work
    // folder. Returns the full path.
    std::string local(const std::string& name, const std::string& content)
    {
        const std::string path = m_work + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testenv::writeFile(path, content);
        return path;
    }

    // Searches the whole text since the last clear, so part of a line is enough, two joined lines
    // must be adjacent, and a line from an earlier step of the same test matches too.
    bool logged(const std::wstring& line) const { return m_log.text().find(line) != std::wstring::npos; }

    CManualDevClock m_clock;
    testenv::SimWifiLogger m_sim;
    testenv::DebugLogCapture m_log;
    std::string m_work;
    std::unique_ptr<CTcpSocketConnect> m_client;
};

// --- Queries, under each way the device may deliver its bytes --------------------------------

class TcpSocketQueryTest : public TcpSocketConnectTest, public testing::WithParamInterface<SimWifiDelivery>
{
};

TEST_P(TcpSocketQueryTest, QueriesReadWhatTheDeviceSends)
{
    m_sim.setDelivery(GetParam());
    // String 3 is empty (two NULs in a row); the last has no NUL and is dropped; a long string
    // puts the high bit into the length's low byte.
    const std::string longText(150, 'x');
    // The length 17 is spelled out because a plain literal would end at its first NUL: 4 + 8 + 2 +
    // 1 + 2. The pieces stay separate, since "\0" run together with the following "0" would be one
    // octal escape. With 150 + 1 + 4 more, the payload has 172 bytes, 0xAC.
    m_sim.setInfoPayload(std::string("1.0\0"
                                     "0.03.56\0"
                                     "a\0"
                                     "\0"
                                     "9\0",
                                     17) +
                         longText + '\0' + "tail");
    // UTF-16LE with its mark and two lines, OLD and NEW, to show that the second is ignored.
    m_sim.setNameFile(bytes({0xFF, 0xFE, 'O', 0, 'L', 0, 'D', 0, '\r', 0, '\n', 0, 'N', 0, 'E', 0, 'W', 0}));
    m_sim.addSession(2, {"23051201", 3, 61.25f, std::nullopt, std::nullopt});
    m_sim.addSession(2, {"23051202", 65535, -1.5f, std::nullopt, std::nullopt});
    m_sim.addSession(2, {"23051203", 2, 0.0f, std::nullopt, std::nullopt});

    std::vector<CString> info;
    m_client->queryDevInfo(info);
    ASSERT_EQ(info.size(), 6u);
    EXPECT_EQ(info[1], CString(L"0.03.56"));
    EXPECT_EQ(info[3], CString());
    EXPECT_EQ(info[4], CString(L"9"));
    EXPECT_EQ(info[5].GetLength(), 150);

    EXPECT_EQ(m_client->queryDevName(), CString(L"OLD")) << "the WiFi client keeps the first line";
    EXPECT_FALSE(std::filesystem::exists(m_work + "/DeviceName.txt"));

    // The old entry must vanish: the call replaces the list and does not append to it.
    std::vector<CString> names{L"stale"};
    std::vector<CString> summaries;
    EXPECT_TRUE(m_client->querySessionList(1, names, &summaries));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], CString(L"23051201"));
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_NE(summaries[0].Find(L"@Lap3"), -1);
    EXPECT_EQ(summaries[1], CString(L"----@Lap--"));
    // This session has lap 2 but a time of 0.0, so a time that is not above zero blanks the lap
    // number as well.
    EXPECT_EQ(summaries[2], CString(L"----@Lap--"));
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::querySessionList] retrieve circuit list ... [completed]\n"));

    // Exactly three requests: the summaries come with the list and cost no extra traffic. Session
    // type 1 goes out as 2, one higher than the argument.
    EXPECT_EQ(m_sim.requests(),
              (std::vector<std::string>{bytes({0xFF, 0xFC, 0, 1, 1}), bytes({0xFF, 0xFC, 0, 1, 5}),
                                        bytes({0xFF, 0xFB, 0, 2, 1, 2})}));
    EXPECT_TRUE(m_client->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Delivery, TcpSocketQueryTest,
                         testing::Values(SimWifiDelivery::Whole, SimWifiDelivery::SplitBytes,
                                         SimWifiDelivery::Coalesced));

TEST_F(TcpSocketConnectTest, ListsEndAtTheDevicesWord)
{
    std::vector<CString> names, summaries;
    // The device holds no gpslog session: one reply with 0 in bytes 5 and 6.
    EXPECT_TRUE(m_client->querySessionList(2, names, &summaries));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::querySessionList] no session for gpslog ...\n"));

    // A first reply with status 3 ends the list at once; any other status ends it as an error.
    m_sim.addSession(1, {"A1", 1, 5.0f, std::nullopt, std::nullopt});
    // A session is present, so the empty result below can come only from the status and not from a
    // device without data.
    m_sim.setFault(0xFB, 0x01, SimWifiFault::EndAtOnce);
    EXPECT_TRUE(m_client->querySessionList(0, names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::querySessionList] retrieve drag list ... [completed]\n"));
    m_sim.setFault(0xFB, 0x01, SimWifiFault::WrongStatus);
    EXPECT_FALSE(m_client->querySessionList(0, names)) << "an error is not an empty list";
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::querySessionList] retrieve drag list ... [wrong para]\n"));

    EXPECT_EQ(m_client->queryDevName(), CString()) << "no name file on the device";
    EXPECT_TRUE(
        logged(L"[CTcpSocketConnect::queryDevName] maybe there is no DeviceName.txt file ... [??]\n"));
}

// A reply that breaks the framing, or never comes, fails the call and drops the connection;
// one of the wrong group or status only fails the call.
TEST_F(TcpSocketConnectTest, BadRepliesFailWithTheirLogLines)
{
    struct Case
    {
        SimWifiFault fault;
        const wchar_t* line;
        bool staysConnected;
    };
    // The log line tells whether the frame was readable: the first two cases get a whole frame
    // with the wrong content, the others no usable frame at all, and only those lose the
    // connection.
    const Case cases[] = {
        {SimWifiFault::WrongGroup, L"[CTcpSocketConnect::queryDevInfo] return wrong cmd type ... [err]\n",
         true},
        {SimWifiFault::WrongStatus, L"[CTcpSocketConnect::queryDevInfo] return wrong para ... [err]\n", true},
        {SimWifiFault::Oversize, L"[CTcpSocketConnect::queryDevInfo] retrieve data ... [fail]\n", false},
        {SimWifiFault::BadStart, L"[CTcpSocketConnect::queryDevInfo] retrieve data ... [fail]\n", false},
        {SimWifiFault::Disconnect, L"[CTcpSocketConnect::queryDevInfo] retrieve data ... [fail]\n", false},
        {SimWifiFault::LieLength, L"[CTcpSocketConnect::queryDevInfo] retrieve data ... [fail]\n", false},
        {SimWifiFault::Silent, L"[CTcpSocketConnect::queryDevInfo] retrieve data ... [fail]\n", false},
    };
    m_sim.setInfoStrings({"1.0", "0.03.56"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.fault));
        // The case before may have dropped the connection, and a query without one would not reach
        // the fault under test.
        if (!m_client->isConnected())
        {
            ASSERT_EQ(m_client->socketConnect(), 1);
        }
        // Five cases expect the same line, so one left from the previous round would hide a
        // missing one.
        m_log.clear();
        m_sim.setFault(0xFC, 0x01, c.fault);
        std::vector<CString> info{L"stale"};
        // The clock runs for all the cases, though only those where bytes stay out need it to
        // reach the timeout.
        withClockRunning(0xFC, 0x01, [&] {
            m_client->queryDevInfo(info);
            return 0;
        });
        // The entry put in beforehand is gone: a failed query leaves an empty list, not old data.
        EXPECT_TRUE(info.empty());
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(m_client->isConnected(), c.staysConnected);
    }
}

TEST_F(TcpSocketConnectTest, ConnectAndDisconnectAreLogged)
{
    m_client->socketDisconnect();
    EXPECT_FALSE(m_client->isConnected());
    // The client does not wait for an answer here, so the simulator may record the command only
    // after the call has returned.
    ASSERT_TRUE(m_sim.waitForRequest(0xFA, 0x03));
    EXPECT_EQ(m_sim.requests().back(), bytes({0xFF, 0xFA, 0, 1, 3}));
    // Joined into one string, the two lines also prove the order: the command goes out before the
    // socket is shut down.
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::setWiFiOffBleOn] send cmd ... [ok]\n"
                       L"[CTcpSocketConnect::socketDisconnect] shutdown socket ... [ok]\n"));
    m_client->socketDisconnect();
    EXPECT_EQ(m_sim.commands().size(), 1u) << "nothing is sent without a connection";

    // Nobody listens on a port just closed.
    const int port = m_sim.port();
    {
        // A second simulator lends a port number that was just in use and gives it up at the end
        // of the block.
        testenv::SimWifiLogger other;
        CRegistrySetting::g_SetWifiPort(other.port());
    }
    EXPECT_EQ(m_client->socketConnect(), 0);
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::socketConnect] connect to device ... [fail]\n"));
    // The same client connects again after the failure, so the port is read from the settings at
    // each connect and not kept from construction.
    CRegistrySetting::g_SetWifiPort(port);
    EXPECT_EQ(m_client->socketConnect(), 1);
}

// --- Uploads ----------------------------------------------------------------------------------

TEST_F(TcpSocketConnectTest, UploadsArriveWholeInKiBChunks)
{
    // One byte, exactly one chunk, exactly three chunks, and one byte over, which needs a fourth.
    for (size_t size : {size_t(1), size_t(1024), size_t(3 * 1024), size_t(3 * 1024 + 1)})
    {
        SCOPED_TRACE(size);
        m_sim.clearRequests();
        const std::string data = pattern(size, static_cast<int>(size));
        ASSERT_EQ(m_client->uploadFile(6, wide(local("up.bin", data))), 1);
        ASSERT_FALSE(m_sim.uploads().empty());
        EXPECT_EQ(m_sim.uploads().back().content, data);
        const std::vector<std::string> sent = m_sim.requests();
        // Rounds up: 3072 bytes give 3 chunks, 3073 give 4.
        const size_t chunks = (size + 1023) / 1024;
        ASSERT_EQ(sent.size(), chunks + 2) << "header, chunks, complete";
        EXPECT_EQ(sent.back(), bytes({0xFF, 0xFC, 0, 1, 4}));
        // The header is sent[0], so chunk n is sent[n + 1] and the last one is sent[chunks]. For
        // 3073 bytes it has 8 + 1 = 9 bytes and index 3.
        const std::string& last = sent[chunks];
        EXPECT_EQ(last.size(), 8 + (size - (chunks - 1) * 1024)) << "the last chunk carries the rest";
        EXPECT_EQ(static_cast<uint8_t>(last[6]), static_cast<uint8_t>(chunks - 1));
    }
    EXPECT_TRUE(logged(L"[thread_upload_file] send file ... [ok]\n"));

    // 2049 bytes: three chunks announced.
    m_sim.clearRequests();
    ASSERT_EQ(m_client->uploadFile(6, wide(local("up.bin", pattern(2049)))), 1);
    // After the length 8 come sub command 2, file kind 6, the chunk count 00 03 and the size 00 00
    // 08 01, which is 2049.
    EXPECT_EQ(m_sim.requests().front(), bytes({0xFF, 0xFC, 0, 8, 2, 6, 0, 3, 0, 0, 8, 1}));
    const std::string chunk = m_sim.requests()[1];
    // The checksum is the sum of the data bytes modulo 256; the eight bytes in front of the data
    // are left out.
    uint8_t sum = 0;
    for (size_t i = 8; i < chunk.size(); ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(chunk[i]));
    // The length 0x0404 is 1028: sub command 3, two index bytes, the checksum and 1024 data bytes.
    EXPECT_EQ(chunk.substr(0, 8), bytes({0xFF, 0xFC, 0x04, 0x04, 3, 0, 0, sum}));
}

TEST_F(TcpSocketConnectTest, UploadsTheDeviceCannotTakeAreRefusedUnsent)
{
    const std::string empty = local("empty.bin", "");
    const std::string huge = m_work + "/huge.bin";
    {
        testenv::writeFile(huge, "");
        // Truncating upwards gives the file its size without writing 64 MiB. The limit in the log
        // line, 67107840, is 65535 * 1024: the chunk count has only two bytes in the header.
        ASSERT_EQ(::truncate(huge.c_str(), 64ll * 1024 * 1024 + 1), 0);
    }
    struct Case
    {
        std::string path;
        const wchar_t* line;
    };
    const Case cases[] = {
        {empty, L"[CTcpSocketConnect::uploadFile] file size <= 0 ... [err]\n"},
        {huge, L"[CTcpSocketConnect::uploadFile] file size > 67107840 ... [err]\n"},
        {m_work + "/missing.bin", L"doesn't exist...\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_client->uploadFile(6, wide(c.path)), 0) << c.path;
        EXPECT_TRUE(logged(c.line)) << c.path;
    }
    EXPECT_EQ(m_client->uploadDevUserTrackFile(wide(local("MyBCN1.BIN", "x"))), 0)
        << "BCN must start the name";
    // Only the file name counts; a folder called BCN does not make up for it.
    EXPECT_EQ(m_client->uploadDevUserTrackFile(wide(local("BCN/track.BIN", "x"))), 0);
    EXPECT_EQ(m_client->uploadDevTrackFiles(L"../x"), 0);
    // The application flag is set, so it is the name that causes the refusal and not a lack of
    // work.
    int application = 1, bootLoader = 0, font = 0;
    EXPECT_EQ(m_client->uploadFirmwareFile(L"VX-../../x", application, bootLoader, font), 0);
    // The client is connected all the while, so nothing recorded means that the checks come before
    // any traffic.
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(TcpSocketConnectTest, AnUploadTheDeviceNeverConfirmsFailsAtItsBound)
{
    // The chunks go through and only the closing command stays unanswered, so the wait for the
    // confirmation is what runs out.
    m_sim.setFault(0xFC, 0x04, SimWifiFault::Silent);
    const std::string path = local("up.bin", pattern(5000));
    const int64_t start = m_clock.nowMs();
    EXPECT_EQ(withClockRunning(0xFC, 0x04, [&] { return m_client->uploadFile(6, wide(path)); }), 0);
    EXPECT_GE(m_clock.nowMs() - start, 10000) << "it waited for the device's reply, its bound passed";
    EXPECT_TRUE(logged(L"[thread_upload_file] retrieve data ... [fail]\n"));
    EXPECT_FALSE(m_client->isConnected());
    EXPECT_TRUE(m_sim.uploads().empty());

    // A device that stops taking the chunks: the worker's send gives up at the reply wait.
    ASSERT_EQ(m_client->socketConnect(), 1);
    m_sim.setFault(0xFC, 0x02, SimWifiFault::StopsReading);
    const std::string big = m_work + "/big.bin";
    testenv::writeFile(big, "");
    // 32 MiB stay below the size limit but are more than socket buffers would normally take in, so
    // the send has to block.
    ASSERT_EQ(::truncate(big.c_str(), 32 << 20), 0);
    EXPECT_EQ(withClockRunning(0xFC, 0x02, [&] { return m_client->uploadFile(6, wide(big)); }), 0);
    EXPECT_TRUE(logged(L"[thread_upload_file] send file: " + wide(big).str() + L" ... [fail]\n"));
    EXPECT_FALSE(m_client->isConnected());
    // The fault is lifted before the stall is released; otherwise the next upload would stall
    // again.
    m_sim.setFault(0xFC, 0x02, SimWifiFault::None);
    m_sim.releaseStall();

    // A device that finds the file incomplete.
    ASSERT_EQ(m_client->socketConnect(), 1);
    // Replaces the Silent fault still set for this command. The device answers now, so the clock
    // need not run.
    m_sim.setFault(0xFC, 0x04, SimWifiFault::WrongStatus);
    EXPECT_EQ(m_client->uploadFile(6, wide(path)), 0);
    EXPECT_TRUE(logged(L"[thread_upload_file] file upload maybe loss packet ... [fail]\n"));
}

// The flags work both ways: 1 asks for an image, success resets it to 0, and a failure leaves it
// at 1 so the caller can see what is still to be sent.
TEST_F(TcpSocketConnectTest, FirmwareImagesGoByTheirFlags)
{
    int application = 0, bootLoader = 0, font = 0;
    EXPECT_EQ(m_client->uploadFirmwareFile(L"VX-5200RR", application, bootLoader, font), 1);
    EXPECT_TRUE(m_sim.requests().empty()) << "no flag, no traffic";

    const std::string image = pattern(3000);
    // The folder carries the full device name, the file in it the name without "VX-".
    local("VX-5200RR/5200RR.plv", image);
    application = 1;
    EXPECT_EQ(m_client->uploadFirmwareFile(L"VX-5200RR", application, bootLoader, font), 1);
    EXPECT_EQ(application, 0);
    ASSERT_EQ(m_sim.uploads().size(), 1u);
    EXPECT_EQ(m_sim.uploads()[0].kind, 1);
    EXPECT_EQ(m_sim.uploads()[0].content, image);
    EXPECT_EQ(m_sim.commands().back(), "FC 04") << "the device takes images by kind: no move";

    // No font image was put in the folder, so this upload must fail; the application flag is
    // already 0 and plays no part.
    font = 1;
    EXPECT_EQ(m_client->uploadFirmwareFile(L"VX-5200RR", application, bootLoader, font), 0);
    EXPECT_EQ(font, 1);
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::uploadFirmwareFile] upload font ... [fail]\n"));
}

TEST_F(TcpSocketConnectTest, UploadsAreMovedToTheirDevicePaths)
{
    const std::string maps = m_work + "/DevAutoMap/TrackMap/";
    local("DevAutoMap/TrackMap/table.tbl", "T");
    local("DevAutoMap/TrackMap/Release.txt", "R");
    local("DevAutoMap/TrackMap/UpdateList.csv", "U");
    local("DevAutoMap/TrackMap/SPA01.bin", "bin");
    local("DevAutoMap/TrackMap/SPA01.map", "map");
    // The local name is in lower case on purpose: on the device it must arrive as BCN12.BIN.
    const std::string track = local("tracks/bcn12.bin", "beacons");

    EXPECT_EQ(m_client->uploadDevTrackTblVerFiles(), 1);
    EXPECT_EQ(m_client->uploadDevTrackFiles(L"SPA01"), 1);
    EXPECT_EQ(m_client->uploadDevUserTrackFile(wide(track)), 1);
    EXPECT_EQ(m_client->modifyDevName(L"ABC"), 1);
    // The name is fixed and looked up in the work folder; the call takes no path.
    local("mgaoffline.ubx", "agps");
    EXPECT_EQ(m_client->uploadAgpsFile(), 1);

    EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/table.tbl"), "T");
    EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/Release.txt"), "R");
    EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/UpdateList.csv"), "U");
    EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/SPA01.bin"), "bin");
    EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/SPA01.map"), "map");
    EXPECT_EQ(m_sim.file("/C_BEACON/SHARED/BCN12.BIN"), "beacons");
    EXPECT_EQ(m_sim.file("/CONFIG/DeviceName.txt"), bytes({0xFF, 0xFE, 'A', 0, 'B', 0, 'C', 0}));
    // The name file is only built locally for the upload and must not remain.
    EXPECT_FALSE(std::filesystem::exists(m_work + "/DeviceName.txt"));

    // Moves by path and one NUL (29, 31, 34, 23 bytes) and by a 128-byte field.
    std::vector<size_t> moves;
    for (const std::string& r : m_sim.requests())
    {
        // Group 0xFD with sub command 1 is the move; the group's other command, 2, is skipped.
        if (static_cast<uint8_t>(r[1]) == 0xFD && r[4] == 1)
        {
            EXPECT_EQ(r.substr(5, 10), "/temp.bin ");
            // 15 bytes come before the target: 5 of frame and sub command, 10 of "/temp.bin " with
            // its blank. "/CONFIG/DeviceName.txt" has 22 characters, so 23 remain with the NUL.
            // The three 128s are the two SPA01 files and the beacon file.
            moves.push_back(r.size() - 15);
        }
    }
    EXPECT_EQ(moves, (std::vector<size_t>{29, 31, 34, 128, 128, 128, 23}));
    // The AGPS file went last: it is sent as kind 3 and followed by this command instead of a
    // move.
    EXPECT_EQ(m_sim.commands().back(), "FD 02");
    EXPECT_EQ(m_sim.uploads().back().kind, 3);
    EXPECT_EQ(m_client->queryDevName(), CString(L"ABC")) << "the renamed device answers with the new name";
}

// --- Downloads --------------------------------------------------------------------------------

TEST_F(TcpSocketConnectTest, SessionFilesComeInTheFormOfTheFirmware)
{
    // Different seeds and sizes, so a .BIN stored as the .DAT or the reverse would show.
    const std::string bin = pattern(2500, 1), dat = pattern(1024, 2);
    m_sim.addSession(2, {"23051201", 1, 60.0f, bin, dat});
    const std::string folder = m_work + "/sessions/";
    std::filesystem::create_directories(folder);
    struct Case
    {
        const wchar_t* firmware;
        uint8_t subCommand;
    };
    // The choice does not follow the numeric order of the last part: 0.03.5 gets 8 and 0.03.48
    // gets 2, while 0.03.56 in the next test gets 8 again. As text, "5" sorts after "48".
    for (const Case& c : {Case{L"0.03.5", 8}, Case{L"0.03.48", 2}})
    {
        SCOPED_TRACE(plat::wideToUtf8(c.firmware));
        m_client->setFirmwareVersion(c.firmware);
        m_sim.clearRequests();
        // Files of the first round would otherwise pass for a download in the second.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::atomic<double> progress{0};
        ASSERT_EQ(m_client->downloadSessFiles(1, wide(folder), L"23051201", &progress), 1);
        EXPECT_EQ(testenv::readAll(folder + "23051201.BIN"), bin);
        EXPECT_EQ(testenv::readAll(folder + "23051201.DAT"), dat);
        EXPECT_DOUBLE_EQ(progress.load(), 1.0);
        // The call may return before the simulator has recorded the last request. There are three
        // per file: the request for it, then 4, then 5.
        ASSERT_TRUE(m_sim.waitForRequestCount(6));
        const std::vector<std::string> sent = m_sim.requests();
        ASSERT_EQ(sent.size(), 6u);
        // The length 0x0C covers four bytes and the eight of the name. Byte 5 is the session type
        // plus one, byte 6 selects the .BIN with 1 and the .DAT with 2.
        EXPECT_EQ(sent[0], bytes({0xFF, 0xFB, 0, 0x0C, c.subCommand, 2, 1, 2}) + "23051201");
        EXPECT_EQ(sent[1], bytes({0xFF, 0xFB, 0, 1, 4}));
        EXPECT_EQ(sent[2], bytes({0xFF, 0xFB, 0, 1, 5}));
        EXPECT_EQ(sent[3][6], 2) << "then the .DAT";
        // Exactly the two files: no partial file is left beside them.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    }
}

TEST_F(TcpSocketConnectTest, FailedDownloadsLeaveNoFile)
{
    const std::string folder = m_work + "/sessions/";
    std::filesystem::create_directories(folder);
    m_client->setFirmwareVersion(L"0.03.56");
    // Despite its name, this session lacks the .BIN and has the .DAT.
    m_sim.addSession(1, {"NODAT", 1, 60.0f, std::nullopt, std::string("d")});
    m_sim.addSession(1, {"CUT", 1, 60.0f, pattern(4000), std::string("d")});

    // Status 4 for the .BIN: the .DAT is not asked for.
    EXPECT_EQ(m_client->downloadSessFiles(0, wide(folder), L"NODAT", nullptr), 0);
    EXPECT_EQ(m_sim.commands(), (std::vector<std::string>{"FB 08"}));
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::downloadBinDat][BIN] file in device not found ... [err]\n"));

    // The device stops in the middle of a data packet.
    m_sim.setPacketData(500);
    m_sim.setFault(0xFB, 0x04, SimWifiFault::LieLength);
    EXPECT_EQ(withClockRunning(0xFB, 0x04,
                               [&] { return m_client->downloadSessFiles(0, wide(folder), L"CUT", nullptr); }),
              0);
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::downloadBinDat][BIN] retrieving file data ... [fail]\n"));

    // More packets than announced: the download stops there and keeps nothing.
    m_sim.setPacketData(1000);
    m_sim.setFault(0xFB, 0x04, SimWifiFault::None);
    m_sim.setFault(0xFB, 0x08, SimWifiFault::AnnouncesOnePacket);
    // The cut-off packet ended the connection, so the next download needs a new one.
    ASSERT_EQ(m_client->socketConnect(), 1);
    EXPECT_EQ(m_client->downloadSessFiles(0, wide(folder), L"CUT", nullptr), 0);
    EXPECT_TRUE(logged(L"[CTcpSocketConnect::downloadBinDat][BIN] more data than announced ... [err]\n"));
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no .part left";
    m_sim.setFault(0xFB, 0x08, SimWifiFault::None);

    // A name that would leave the folder is never asked for.
    ASSERT_EQ(m_client->socketConnect(), 1);
    // With the connection up and the record empty, an empty list afterwards shows that the name
    // was refused, not that the client was offline.
    m_sim.clearRequests();
    EXPECT_EQ(m_client->downloadSessFiles(0, wide(folder), L"../x", nullptr), 0);
    EXPECT_TRUE(m_sim.requests().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(TcpSocketConnectTest, TheTrackListComesByItsDevicePath)
{
    m_sim.setFile("/C_BEACON/TRACKMAP/UpdateList.csv", "tag,version\r\n");
    EXPECT_EQ(m_client->downloadTrackUpdateList(), 1);
    EXPECT_EQ(testenv::readAll(m_work + "/UpdateList.csv"), "tag,version\r\n");
    // The path has 33 characters; with its NUL and the sub command that makes 35, the 0x23 in the
    // length.
    const std::string expected = bytes({0xFF, 0xFB, 0, 0x23, 9}) + "/C_BEACON/TRACKMAP/UpdateList.csv" + '\0';
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(m_sim.requests().front(), expected);
}
} // namespace

// Runs without the fixture because it needs a work folder of its own shape, so it sets host, port
// and folder itself and uses the client's default clock.
TEST(TcpSocketTrackMaps, OnlyTheExtensionOfTheMapFileDiffers)
{
    // A work folder whose path holds ".bin" elsewhere than in the file's name.
    testenv::SimWifiLogger sim;
    // Replacing the first ".bin" of the whole path would alter the folder ".binx" and miss the
    // .map file; only the end of the file name may change.
    const std::string work = testenv::makeTempDir("wifi") + "/.binx/work.bin.d";
    const std::string maps = work + "/DevAutoMap/TrackMap/";
    std::filesystem::create_directories(maps);
    testenv::writeFile(maps + "SPA01.bin", "bin");
    testenv::writeFile(maps + "SPA01.map", "map");
    CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
    CRegistrySetting::g_SetWifiPort(sim.port());
    CRegistrySetting::g_SetWifiWorkFolder(wide(work));
    CTcpSocketConnect client;
    ASSERT_EQ(client.socketConnect(), 1);
    EXPECT_EQ(client.uploadDevTrackFiles(L"SPA01"), 1);
    EXPECT_EQ(sim.file("/C_BEACON/TRACKMAP/SPA01.bin"), "bin");
    // Different contents show that the second upload really read the .map file and not the .bin
    // again.
    EXPECT_EQ(sim.file("/C_BEACON/TRACKMAP/SPA01.map"), "map");
}
