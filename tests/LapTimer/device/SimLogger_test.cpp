// The simulated logger itself behaves as the device tests rely on: it hears only at its own
// rate, talks unasked, paces what it sends, refuses as the receiver does and can be unplugged.
// The programs of their own serve what they say they serve.
#include "DevClock.h"
#include "GpsDevice.h"
#include "LogPointList.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"
#include "Platform/Utf.h"
#include "Platform/serial/SerialPort.h"
#include "Platform/serial/SerialPortRegistry.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
void setRate(CSerialPort& port, int rate)
{
    SerialState_S state;
    port.getState(state);
    state.baudRate = static_cast<DWORD>(rate);
    port.setState(state);
}

void send(CSerialPort& port, const std::string& body)
{
    const std::string bytes = CSimLogger::frame(body);
    port.write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Everything that arrives until `quiet` passes without a byte, or until `text` arrived.
std::string drain(CSerialPort& port, std::chrono::milliseconds quiet, const std::string& text = {})
{
    std::string got;
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - last < quiet && (text.empty() || got.find(text) == std::string::npos))
    {
        char buf[4096];
        const DWORD waiting = port.bytesWaiting();
        if (waiting == 0)
        {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        got.append(buf, port.read(buf, std::min<DWORD>(waiting, sizeof buf)));
        last = std::chrono::steady_clock::now();
    }
    return got;
}
} // namespace

TEST(SimLogger, HearsOnlyAtTheRateItListensAt)
{
    CSimLogger sim(SimChatter::Off);
    SimReply_S row;
    row.request = "PING";
    row.replies = {"PONG"};
    sim.addReply(row);
    CSerialPort port;
    port.openPath(sim.path(), 9600);
    ASSERT_TRUE(port.isOpen());

    send(port, "PING"); // 9600: noise to a logger at 115200
    ASSERT_TRUE(testenv::pollUntil([&] { return sim.queries().size() == 1; }, 2s));
    EXPECT_FALSE(sim.queries()[0].heard);
    EXPECT_EQ(drain(port, 100ms), "");

    setRate(port, 115200);
    send(port, "PING");
    EXPECT_EQ(drain(port, 2000ms, CSimLogger::frame("PONG")), CSimLogger::frame("PONG"));

    // Told another rate, it follows; the port has to as well.
    send(port, "PMTK182,14,460800");
    ASSERT_TRUE(testenv::pollUntil([&] { return sim.loggerBaud() == 460800; }, 2s));
    send(port, "PING");
    // Heard or not is judged when the simulator reads it: the rate changes only after that.
    ASSERT_TRUE(testenv::pollUntil([&] { return sim.queryCount("PING") == 3; }, 2s));
    EXPECT_EQ(drain(port, 100ms), "");
    setRate(port, 460800);
    send(port, "PING");
    EXPECT_EQ(drain(port, 2000ms, CSimLogger::frame("PONG")), CSimLogger::frame("PONG"));
    EXPECT_EQ(sim.queryCount("PING"), 4);
}

TEST(SimLogger, PacedAnswersCarryTheFixBetweenTheirSentences)
{
    CSimLogger sim;
    sim.setMemoryImage(std::vector<uint8_t>(8192, 0x5A));
    sim.setChatter("GPGGA,1", 50);
    sim.setPacing(true);
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    const auto start = std::chrono::steady_clock::now();
    send(port, "PMTK182,7,0,1000");
    const std::string got = drain(port, 2000ms, "$PMTK001,182,7,3*");
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string answer = sim.dataSentences(0, 4096) + CSimLogger::frame("PMTK001,182,7,3");
    // Ten bits a byte at 115200.
    EXPECT_GE(took, std::chrono::microseconds(static_cast<int64_t>(answer.size()) * 10000000 / 115200));
    const size_t firstData = got.find("$PMTK182,8,");
    const size_t ack = got.find("$PMTK001,182,7,3");
    ASSERT_NE(firstData, std::string::npos);
    ASSERT_NE(ack, std::string::npos);
    const size_t fix = got.find(CSimLogger::frame("GPGGA,1"), firstData);
    EXPECT_LT(fix, ack); // inside the answer, between two whole sentences
    EXPECT_NE(got.find(sim.dataSentences(0, 2048)), std::string::npos);
    EXPECT_NE(got.find(sim.dataSentences(2048, 2048)), std::string::npos);

    // Without being asked it sends the fix; built quiet it sends nothing.
    EXPECT_NE(drain(port, 1000ms, "$GPGGA,1*").find("$GPGGA,1*"), std::string::npos);
    CSimLogger quiet(SimChatter::Off);
    CSerialPort other;
    other.openPath(quiet.path(), 115200);
    EXPECT_EQ(drain(other, 300ms), "");
}

TEST(SimLogger, NegativeAcknowledgementsNameTheCommand)
{
    struct Case
    {
        const char* query;
        int flag;
        const char* nack;
    };
    const Case cases[] = {
        {"PMTK182,6,1", 1, "PMTK001,182,6,1"},
        {"PMTK182,1,2,2003F", 2, "PMTK001,182,1,2"},
        {"PMTK300,200,0,0,0,0", 2, "PMTK001,300,2"},
        {"PMTK127", 1, "PMTK001,127,1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSimLogger::negativeAck(c.query, c.flag), c.nack) << c.query;
}

TEST(SimLogger, UnpluggedTerminalHangsUpAndIsGone)
{
    CSimLogger sim;
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    sim.unplug();
    EXPECT_TRUE(sim.unplugged());
    pollfd p{port.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    port.close();
    CSerialPort again;
    again.openPath(sim.path(), 115200);
    EXPECT_FALSE(again.isOpen());
}

// The program of its own serves a generated image on the terminal it names, to the same device
// operation the running program uses.
TEST(SimLoggerProgram, ServesItsImageOnTheTerminalItNames)
{
    const std::string pathFile = testenv::makeTempDir("simtool") + "/path";
    const int pid = testenv::startProcess(
        {std::string(LAPMIRA_BIN_DIR) + "/sim_logger", "--sectors", "2", "--path-file", pathFile});
    ASSERT_GT(pid, 0);
    std::string path;
    ASSERT_TRUE(testenv::pollUntil(
        [&] {
            path = testenv::readAll(pathFile);
            return !path.empty();
        },
        10s));
    path.erase(path.find_last_not_of('\n') + 1);

    CScaledDevClock clock(10);
    CGpsDevice device(5, false, plat::serialPortNumber(path), nullptr, nullptr, GpsDeviceParts_S{clock});
    CLogPointList points(false);
    EXPECT_EQ(device.downloadLog(points), 0);
    EXPECT_EQ(points.getCount(), 2000);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 5000), 0);
}

// The WiFi logger program of its own lists each generated run under the date its log starts on
// (the names read YYMMDD and the run's number), to the client the running program uses.
TEST(SimWifiLoggerProgram, ServesEachRunOnTheDateItListsItUnder)
{
    const std::string dir = testenv::makeTempDir("simwifitool");
    const int pid = testenv::startProcess({std::string(LAPMIRA_BIN_DIR) + "/sim_wifi_logger", "--sessions", "3",
                                           "--port-file", dir + "/port"});
    ASSERT_GT(pid, 0);
    std::string where;
    ASSERT_TRUE(testenv::pollUntil(
        [&] {
            where = testenv::readAll(dir + "/port");
            return !where.empty();
        },
        10s));
    CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
    CRegistrySetting::g_SetWifiPort(std::stoi(where.substr(where.find(':') + 1)));
    CRegistrySetting::g_SetWifiWorkFolder(CString(plat::utf8ToWide(dir)));

    CManualDevClock clock;
    {
        CTcpSocketConnect client(clock);
        ASSERT_EQ(client.socketConnect(), 1);
        std::vector<CString> names;
        ASSERT_TRUE(client.querySessionList(1, names));
        ASSERT_EQ(names.size(), 3u);
        for (const CString& name : names)
        {
            const std::string listed = plat::wideToUtf8(name.str());
            ASSERT_EQ(client.downloadSessFiles(1, CString(plat::utf8ToWide(dir + "/")), name, nullptr), 1) << listed;
            const std::string log = testenv::readAll(dir + "/" + listed + ".BIN");
            ASSERT_GE(log.size(), 64u) << listed;
            // The first record's UTC seconds, a little-endian int32 at byte 20.
            uint32_t first = 0;
            for (int i = 3; i >= 0; --i)
                first = (first << 8) | static_cast<uint8_t>(log[static_cast<size_t>(20 + i)]);
            const std::time_t start = static_cast<int32_t>(first);
            std::tm day{};
            gmtime_r(&start, &day);
            char date[40];
            std::snprintf(date, sizeof date, "%02d%02d%02d", day.tm_year % 100, day.tm_mon + 1, day.tm_mday);
            EXPECT_EQ(listed.substr(0, 6), date) << listed;
            EXPECT_EQ(day.tm_year + 1900, 2023) << listed;
        }
        client.socketDisconnect();
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 5000), 0);
}
