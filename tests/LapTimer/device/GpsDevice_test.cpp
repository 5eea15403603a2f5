// The device operations end to end against simulated loggers on pseudo-terminals.
#include "AgpsSource.h"
#include "AgpsWindow.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "DeviceResult.h"
#include "EpoFile.h"
#include "EpoImage.h"
#include "GpsDevice.h"
#include "LapTimer/logger/MtkFlashFixture.h"
#include "LogContent.h"
#include "LogPointList.h"
#include "Platform/Utf.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace mtkfixture;

namespace
{
using epotest::epoImage;
using epotest::sameRecords;

// Scale of the fixture's clock. Every device in these tests runs on that clock through m_parts, so
// its timeouts follow the scaled time.
constexpr int kTimeFactor = 20;

// User data of record(): collects the reports of one device and decides which of them is answered
// with false. Both cancel fields start at -1, which matches no code or index used here, so by
// default nothing is cancelled.
struct Recorder
{
    std::string calls; // "percent:code" (":port" for 105), space separated
    // Refuses every report with this code, however often it comes.
    int cancelOnCode = -1;
    // Refuses a single report by its zero-based position, whatever its code.
    int cancelOnCall = -1;
    int count = 0;
};

// Progress callback handed to the devices. The report is stored before the answer is worked out,
// so a refused report still appears in calls.
bool record(int percent, void* user, int code, ...)
{
    auto* r = static_cast<Recorder*>(user);
    if (!r->calls.empty())
        r->calls += ' ';
    r->calls += std::to_string(percent) + ":" + std::to_string(code);
    va_list args;
    va_start(args, code);
    // Only the argument of 105 is read, as an int. Other codes may carry arguments of their own or
    // none, and reading one that was not passed would be undefined behaviour.
    if (code == 105)
        r->calls += ":" + std::to_string(va_arg(args, int));
    va_end(args);
    // The index is taken before counting up, so cancelOnCall = 1 refuses the second report.
    const int index = r->count++;
    return code != r->cancelOnCode && index != r->cancelOnCall;
}

// The simulated logger keeps its memory figures as hexadecimal text: 40000 becomes "9C40".
std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A flash image of `sectors` sectors of records, the rest erased.
std::vector<uint8_t> flashImage(int sectors, int records)
{
    // 4 MiB of 0xFF, the state of erased flash. The copy below does not check its bounds, so the
    // sectors asked for must fit into this size.
    std::vector<uint8_t> image(4194304, 0xFF);
    // Runs on across the sectors, so each record has its own second, while the positions start
    // again in every sector.
    uint32_t t = 1700000000;
    for (int index = 0; index < sectors; ++index)
    {
        Sector s(BASIC);
        for (int i = 0; i < records; ++i)
        {
            Rec r;
            r.utc = t++;
            r.valid = 2;
            r.lat = 45.0 + i * 1e-5;
            r.lon = 7.0 + i * 1e-5;
            r.rcr = 1;
            s.record(BASIC, r);
        }
        std::copy(s.bytes().begin(), s.bytes().end(),
                  image.begin() + static_cast<long>(index) * Sector::kSize);
    }
    return image;
}

// Owns the clock, the device parts and the simulated loggers of one test. The devices are locals
// of the test bodies, so they are gone before the loggers and the clock they use.
class GpsDeviceTest : public ::testing::Test
{
protected:
    // A logger of the vendor's model that speaks the whole catalogue.
    CSimLogger& logger(const std::string& model)
    {
        // Held by pointer, because tests keep the returned reference while adding further loggers;
        // a growing vector then moves only the pointers.
        m_sims.push_back(std::make_unique<CSimLogger>());
        CSimLogger& sim = *m_sims.back();
        sim.addIdentity(model);
        sim.enableCatalogue();
        return sim;
    }
    // A port that opens but where nothing answers.
    CSimLogger& silent()
    {
        // Gets neither an identity nor the catalogue, so queries to it run into the device's
        // timeout.
        m_sims.push_back(std::make_unique<CSimLogger>());
        return *m_sims.back();
    }

    // Must stay declared before m_parts, which is initialised with it; members are built in the
    // order of their declaration.
    CScaledDevClock m_clock{kTimeFactor};
    // What every device of the test is handed; a test sets its own port finder or dump time.
    GpsDeviceParts_S m_parts{m_clock};
    std::vector<std::unique_ptr<CSimLogger>> m_sims;
};

// A loopback HTTP server that hands out the given body under one path and answers 404 to any
// other. It listens on its own thread from construction to destruction.
class CEpoServer
{
public:
    explicit CEpoServer(const std::string& body)
    {
        // The body is captured by value: the handler runs long after the constructor's reference
        // parameter has ended.
        m_server.Get("/public/AGPS/EPO/MTK7d.EPO", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        // One request per connection, so no idle connection stays open between downloads.
        m_server.set_keep_alive_max_count(1);
        // The system picks a free port. Binding comes before the thread starts, so url() has the
        // right number as soon as the object exists.
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CEpoServer()
    {
        // Stopping makes the listening call return, which lets the join finish. Without the join,
        // destroying the running thread object would end the program.
        m_server.stop();
        m_thread.join();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }

private:
    httplib::Server m_server;
    int m_nPort = 0;
    std::thread m_thread;
};
} // namespace

TEST_F(GpsDeviceTest, EveryOperationReportsItsProgressInOrder)
{
    CSimLogger& sim = logger("NKV_671");
    sim.setMemoryImage(flashImage(1, 20));
    // 40000 used bytes make the download read two sectors, 131072 bytes in four chunks of 32768.
    // Spread over 10 to 90 percent, the chunks report 10, 30, 50 and 70.
    sim.setSetting("used", hex(40000));
    const int port = sim.portNumber();
    // The search for a manually set port reports three times: at its start, before trying the
    // port, and at its end.
    const std::string found = "1:105:" + std::to_string(port) + " 5:105:" + std::to_string(port) +
                              " 10:105:" + std::to_string(port);

    struct Case
    {
        const char* name;
        std::function<int(CGpsDevice&)> run;
        std::string after; // the reports after the logger was found
    };
    LogContent_S content(LogContent_S::PRESET_BASIC);
    CDeviceInfo info;
    AgpsWindow_S window;
    CLogPointList points(false);
    // The order matters because the cases share their data: each write sends what the read before
    // it delivered. downloadLog comes after eraseLog and still has to find the 20 records of the
    // image.
    const Case cases[] = {
        {"readLogFormat", [&](CGpsDevice& d) { return d.readLogFormat(content); }, "10:107 100:107"},
        {"writeLogFormat", [&](CGpsDevice& d) { return d.writeLogFormat(content, true); }, "10:107 100:107"},
        {"readDeviceConfig", [&](CGpsDevice& d) { return d.readDeviceConfig(info); },
         "10:107 55:107 100:107"},
        {"writeDeviceConfig", [&](CGpsDevice& d) { return d.writeDeviceConfig(info); }, "10:109 100:109"},
        {"eraseLog", [&](CGpsDevice& d) { return d.eraseLog(); }, "10:108 100:108"},
        {"readAgpsValidity", [&](CGpsDevice& d) { return d.readAgpsValidity(window); }, "10:106 100:106"},
        {"clearAgps", [&](CGpsDevice& d) { return d.clearAgps(); }, "10:108 100:108"},
        {"downloadLog", [&](CGpsDevice& d) { return d.downloadLog(points); },
         "10:106 10:112 30:112 50:112 70:112 90:106 100:106"},
    };
    for (const Case& c : cases)
    {
        Recorder r;
        // A new device for each case, so each has to find the logger again and its reports begin
        // with the same three.
        CGpsDevice device(3, false, port, record, &r, m_parts);
        EXPECT_EQ(c.run(device), 0) << c.name;
        EXPECT_EQ(r.calls, found + " " + c.after) << c.name;
    }
    EXPECT_EQ(points.getCount(), 20);
}

TEST_F(GpsDeviceTest, ResetErasesRestoresAndWritesTheProgramDefaults)
{
    // Model 2 of vendor 5 takes its buzzer off, whatever it was before.
    CSimLogger& sim = logger("DJ-K2700NV");
    sim.setSetting("buzzer", "0");
    sim.setSetting("name", "Mine");
    // Starts at 0 so that the 1 expected at the end can only come from the reset.
    sim.setSetting("vib", "0");
    Recorder r;
    CGpsDevice device(5, false, sim.portNumber(), record, &r, m_parts);
    EXPECT_EQ(device.resetDevice(), 0);
    EXPECT_EQ(sim.queryCount("PMTK182,6,1"), 1); // no long erase for this model: the plain one
    EXPECT_EQ(sim.queryCount("PMTK182,9"), 1);   // defaults restored
    // The settings are written back (the buzzer stays off), the name emptied.
    EXPECT_EQ(sim.setting("buzzer"), "0");
    EXPECT_EQ(sim.setting("vib"), "1");
    // An emptied name reaches the logger as a single blank.
    EXPECT_EQ(sim.setting("name"), " ");
}

TEST_F(GpsDeviceTest, ResetReportsItsFirstFailedStep)
{
    // The long erase is never acknowledged: the reset goes on but reports the erase.
    CSimLogger& sim = logger("NKV_671");
    SimReply_S mute;
    mute.request = "PNKV182,10,4";
    // The query is met with a lone blank in place of an acknowledgement, so the sender waits until
    // its time runs out.
    mute.raw = " ";
    sim.addReply(mute);
    CGpsDevice device(3, false, sim.portNumber(), nullptr, nullptr, m_parts);
    // Each send of the erase would wait its minute for the acknowledgement: once the logger has
    // the query, the clock skips that minute.
    std::atomic<bool> reset{false};
    // Runs beside the reset, since resetDevice() blocks this thread until it is done.
    std::thread skipper([&] {
        for (int skipped = 0; !reset;)
        {
            // One skip for each query that has arrived. Skipping ahead of a query would be lost on
            // it, as its wait would only begin afterwards.
            if (sim.queryCount("PNKV182,10,4") > skipped)
            {
                ++skipped;
                m_clock.skipMs(61000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(device.resetDevice(), 2);
    // Set only once the reset has returned, and joined before the locals the thread refers to go
    // away. The checks up to here are EXPECT, not ASSERT, so a failure cannot leave the test
    // without joining.
    reset = true;
    skipper.join();
    // The erase is sent three times in all before it is given up; the restore of the defaults
    // still follows.
    EXPECT_EQ(sim.queryCount("PNKV182,10,4"), 3);
    EXPECT_EQ(sim.queryCount("PMTK182,9"), 1);
}

TEST_F(GpsDeviceTest, UnsupportedModelsAndOperationsGive18)
{
    struct Case
    {
        int vendor;
        const char* model;
        const char* op;
        std::string after;
    };
    // Only the last report is compared. For the log format it carries 109 here, while a supported
    // model closes the same operations with 107.
    const Case cases[] = {
        {3, "NKV_671C", "readLogFormat", "100:109"}, // the second dialect has no content mask
        {3, "NKV_671C", "writeLogFormat", "100:109"},
        {5, "WN-K2400", "readDeviceConfig", "100:107"}, // neither command set
        {5, "WN-K2400", "eraseLog", "100:108"},
        {3, "NKV_513G", "clearAgps", "100:108"}, // no assisted GPS
        {3, "NKV_513G", "updateAgps", "100:108"},
    };
    for (const Case& c : cases)
    {
        CSimLogger& sim = logger(c.model);
        Recorder r;
        CGpsDevice device(c.vendor, false, sim.portNumber(), record, &r, m_parts);
        LogContent_S content;
        CDeviceInfo info;
        AgpsWindow_S window;
        // A std::string, so that the comparisons below compare text and not pointers.
        const std::string op = c.op;
        // No result code is -1, so a result that was never set would show.
        int result = -1;
        if (op == "readLogFormat")
            result = device.readLogFormat(content);
        else if (op == "writeLogFormat")
            result = device.writeLogFormat(content, false);
        else if (op == "readDeviceConfig")
            result = device.readDeviceConfig(info);
        else if (op == "eraseLog")
            result = device.eraseLog();
        else if (op == "clearAgps")
            result = device.clearAgps();
        else
            result = device.updateAgps(window);
        EXPECT_EQ(result, 18) << c.model << " " << op;
        // Takes what follows the last blank. With a single report rfind gives npos, and npos + 1
        // wraps to 0, which yields the whole string.
        EXPECT_EQ(r.calls.substr(r.calls.rfind(' ') + 1), c.after) << c.model << " " << op;
        if (op == "readDeviceConfig")
        {
            // The model is recognised even though the operation is refused: its id is filled in
            // and its name stays empty.
            EXPECT_EQ(info.modelId, 13);
            EXPECT_EQ(info.modelName.length(), 0);
        }
    }
}

TEST_F(GpsDeviceTest, ManualPortOutsideTheRangeOpensNothing)
{
    // One value below the accepted range and one above it.
    for (int port : {0, 255})
    {
        Recorder r;
        CGpsDevice device(3, false, port, record, &r, m_parts);
        CDeviceInfo info;
        // The result is 1, a failed connection. The 5 percent report that precedes trying a port
        // is absent.
        EXPECT_EQ(device.readDeviceConfig(info), 1);
        // No final report: the search set nothing but its own.
        EXPECT_EQ(r.calls, "1:105:" + std::to_string(port) + " 10:105:" + std::to_string(port));
    }
}

TEST_F(GpsDeviceTest, ScanAsksTheDriversInOrderAndGoesPastASilentPort)
{
    CSimLogger& quiet = silent();
    CSimLogger& sim = logger("NKV_671");
    const UINT quietPort = static_cast<UINT>(quiet.portNumber());
    const UINT loggerPort = static_cast<UINT>(sim.portNumber());
    std::vector<std::wstring> asked;
    // Stands in for the system's port search. It is called once per driver name with the list
    // gathered so far, appends what it finds and returns how many it added.
    m_parts.findPorts = [&](const wchar_t* d, std::vector<UINT>& ports) {
        asked.push_back(d);
        const std::wstring text = d;
        const UINT add = text == L"CP210x USB to UART Bridge" ? quietPort
                         : text == L"STM Virtual COM Port"    ? loggerPort
                                                              : 0;
        // Zero means the driver has no port here; a port already in the list is not added twice.
        if (add == 0 || std::find(ports.begin(), ports.end(), add) != ports.end())
            return 0;
        ports.push_back(add);
        return 1;
    };
    Recorder r;
    // With scanning on, the manual port 99 shows up in the opening report only and is not tried.
    CGpsDevice device(3, true, 99, record, &r, m_parts);
    CDeviceInfo info;
    EXPECT_EQ(device.readDeviceConfig(info), 0);
    EXPECT_EQ(device.port(), static_cast<int>(loggerPort));
    // All five drivers are asked, although the third already yields the logger: the list is
    // completed before a port is opened.
    EXPECT_EQ(asked,
              (std::vector<std::wstring>{L"CP210x USB to UART Bridge", L"GPS USB Serial Interface Driver",
                                         L"STM Virtual COM Port", L"LOCOSYS Technology GPS Receiver",
                                         L"Silicon Labs CP210x USB to UART Bridge"}));
    const std::string lp = std::to_string(loggerPort);
    // Cut off before the operation's own reports. Two ports give steps of 9 / 2 = 4 percent, hence
    // 4 and 8; the closing report names the port that answered.
    EXPECT_EQ(r.calls.substr(0, r.calls.find(" 10:107")),
              "1:105:99 4:105:" + std::to_string(quietPort) + " 8:105:" + lp + " 10:105:" + lp);
    EXPECT_GE(quiet.queryCount("PNKV000,NKV"), 1);

    // Only the silent port: 14.
    m_parts.findPorts = [&](const wchar_t* d, std::vector<UINT>& ports) {
        if (std::wstring(d) != L"CP210x USB to UART Bridge")
            return 0;
        ports.push_back(quietPort);
        return 1;
    };
    CGpsDevice alone(3, true, 99, nullptr, nullptr, m_parts);
    // 14 tells a port that opened without a logger answering from 1, where no port could be
    // opened.
    EXPECT_EQ(alone.readDeviceConfig(info), 14);
}

TEST_F(GpsDeviceTest, ScanPercentagesStayInTheirTenPercent)
{
    struct Case
    {
        int ports;
        std::string reports;
    };
    // The figures follow a whole-number step of 9 / ports, times the port's place counted from 1:
    // one port gives 9, five give 1 to 5, and from ten ports on the step is 0. No scan report thus
    // passes the closing 10.
    const Case cases[] = {
        {1, "9"}, {5, "1 2 3 4 5"}, {10, "0 0 0 0 0 0 0 0 0 0"}, {11, "0 0 0 0 0 0 0 0 0 0 0"}, {0, ""},
    };
    for (const Case& c : cases)
    {
        // Port numbers of 0 are reported but never opened.
        m_parts.findPorts = [&](const wchar_t* d, std::vector<UINT>& ports) {
            if (std::wstring(d) != L"CP210x USB to UART Bridge")
                return 0;
            ports.assign(static_cast<size_t>(c.ports), 0u);
            return c.ports;
        };
        Recorder r;
        CGpsDevice device(3, true, 7, record, &r, m_parts);
        int error = -1;
        EXPECT_EQ(device.openLink(error), nullptr);
        EXPECT_EQ(error, 1);
        std::string percents;
        size_t at = 0;
        // The added blank ends the last report like the others, so the loop finds it too.
        const std::string calls = r.calls + " ";
        int index = 0;
        for (size_t next; (next = calls.find(' ', at)) != std::string::npos; at = next + 1, ++index)
        {
            const std::string call = calls.substr(at, next - at);
            // The first report and the last, which ends at the end of the text, belong to the
            // search itself. With no ports these two are all there is, and percents stays empty.
            if (index == 0 || next + 1 == calls.size())
                continue; // the opening and closing reports
            percents += (percents.empty() ? "" : " ") + call.substr(0, call.find(':'));
        }
        EXPECT_EQ(percents, c.reports) << c.ports;
    }

    // A false answer to the first scan report stops the scan before any port is opened.
    CSimLogger& sim = logger("NKV_671");
    const UINT port = static_cast<UINT>(sim.portNumber());
    m_parts.findPorts = [&](const wchar_t*, std::vector<UINT>& ports) {
        if (!ports.empty())
            return 0;
        ports.push_back(port);
        return 1;
    };
    Recorder r;
    // Index 0 is the opening report, so index 1 is that of the first port.
    r.cancelOnCall = 1;
    CGpsDevice device(3, true, 7, record, &r, m_parts);
    int error = -1;
    EXPECT_EQ(device.openLink(error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(sim.queryCount(""), 0);
}

TEST_F(GpsDeviceTest, DownloadCancelGives12)
{
    CSimLogger& sim = logger("NKV_671");
    sim.setMemoryImage(flashImage(2, 20));
    sim.setSetting("used", hex(100000));
    Recorder r;
    // 112 is the code of the chunk reports, so the download is refused at its first chunk.
    r.cancelOnCode = 112;
    CGpsDevice device(3, false, sim.portNumber(), record, &r, m_parts);
    CLogPointList points(false);
    EXPECT_EQ(device.downloadLog(points), 12);
    // A cancelled dump is not parsed: the list stays empty even if part of the log had been read.
    EXPECT_EQ(points.getCount(), 0);
    EXPECT_EQ(sim.setting("logging"), "1"); // logging resumed
}

TEST_F(GpsDeviceTest, DumpFileIsNamedByTheLocalTimeAndNeverOverwritten)
{
    CSimLogger& sim = logger("NKV_671");
    sim.setMemoryImage(flashImage(1, 20));
    sim.setSetting("used", hex(40000));
    std::tm t{};
    // tm counts years from 1900 and months from 0, so this is 5 March 2024, 07:08:09. The file
    // name joins the figures without leading zeros: 2024, 3, 5, then 7, 8, 9.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    // Leaves it to mktime to find out whether summer time applies, so the local hour stays 7 in
    // any time zone.
    t.tm_isdst = -1;
    const std::time_t at = std::mktime(&t);
    // The time stands still, so all three downloads want the same file name.
    m_parts.dumpTime = [at] { return at; };
    // The closing slash is needed, as the prefix is put straight in front of the file name.
    const std::string folder = testenv::makeTempDir("dumps") + "/";
    const std::wstring prefix = plat::utf8ToWide(folder);
    // The runs build on each other: each finds the files of the earlier ones and has to take the
    // next free number.
    for (const char* expected : {"202435_789.bin", "202435_789_2.bin", "202435_789_3.bin"})
    {
        CGpsDevice device(3, false, sim.portNumber(), nullptr, nullptr, m_parts);
        CLogPointList points(false);
        ASSERT_EQ(device.downloadLog(points, nullptr, prefix.c_str()), 0);
        EXPECT_EQ(plat::wideToUtf8(device.dumpPath()), folder + expected);
        EXPECT_EQ(std::filesystem::file_size(folder + expected), 131072u); // the used sector and the next
        EXPECT_EQ(points.getCount(), 20);
    }
}

TEST_F(GpsDeviceTest, UpdateAgpsFetchesTheFileAndUploadsIt)
{
    const std::vector<uint8_t> epo = epoImage(128);
    CEpoServer server(std::string(epo.begin(), epo.end()));
    AgpsSource_S source = agpsSourceOptions();
    EXPECT_EQ(source.ftpUser, "wmb7364"); // the published login stays the default
    source.httpUrl = server.url("/public/AGPS/EPO/MTK7d.EPO");
    // The options are set outside the device and are not put back at the end, so a test that
    // depends on a source sets it itself.
    setAgpsSourceOptions(source);

    CSimLogger& sim = logger("PLV_2700Y");
    Recorder r;
    CGpsDevice device(5, false, sim.portNumber(), record, &r, m_parts);
    AgpsWindow_S window;
    EXPECT_EQ(device.updateAgps(window), 0);
    EXPECT_TRUE(sameRecords(sim.epoRecords(), epo));
    EXPECT_EQ(window.days, 1);

    // A server without the file: 15, nothing uploaded.
    source.httpUrl = server.url("/missing.EPO");
    setAgpsSourceOptions(source);
    // A second logger, whose record list starts empty; the first one already holds the uploaded
    // data.
    CSimLogger& other = logger("PLV_2700Y");
    CGpsDevice again(5, false, other.portNumber(), nullptr, nullptr, m_parts);
    EXPECT_EQ(again.updateAgps(window), 15);
    EXPECT_TRUE(other.epoRecords().empty());
}

TEST_F(GpsDeviceTest, UpdateAgpsWithoutASourceTakesOnlyAPickedFile)
{
    // Vendor 13 has no download source.
    CSimLogger& sim = logger("FJQ");
    AgpsWindow_S window;
    CGpsDevice device(13, false, sim.portNumber(), nullptr, nullptr, m_parts);
    EXPECT_EQ(device.updateAgps(window), 15);
    EXPECT_TRUE(sim.epoRecords().empty());

    const std::vector<uint8_t> epo = epoImage(32);
    const std::string path = testenv::makeTempDir("epo") + "/picked.EPO";
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the device opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(epo.data()), static_cast<std::streamsize>(epo.size()));
    CSimLogger& again = logger("FJQ");
    CGpsDevice picked(13, false, again.portNumber(), nullptr, nullptr, m_parts);
    EXPECT_EQ(picked.updateAgps(window, plat::utf8ToWide(path).c_str()), 0);
    EXPECT_TRUE(sameRecords(again.epoRecords(), epo));
    EXPECT_TRUE(std::filesystem::exists(path)); // the user's file stays
}

TEST_F(GpsDeviceTest, UpdateAgpsOverFtpThatCannotBeReachedGives15)
{
    // No FTP server is at hand here: a closed loopback port stands for an unreachable one.
    AgpsSource_S source = agpsSourceOptions();
    // Only the FTP address is changed, because vendor 3 fetches over FTP, unlike vendor 5 above,
    // which uses HTTP.
    source.ftpUrl = "ftp://127.0.0.1:1/MTK7d.EPO";
    setAgpsSourceOptions(source);
    CSimLogger& sim = logger("NKV_671");
    AgpsWindow_S window;
    CGpsDevice device(3, false, sim.portNumber(), nullptr, nullptr, m_parts);
    // The same 15 as for a file missing on the HTTP server: the result does not tell the causes
    // apart.
    EXPECT_EQ(device.updateAgps(window), 15);
    EXPECT_TRUE(sim.epoRecords().empty());
}

TEST(DeviceResult, MessagesOfTheResultCodes)
{
    struct Case
    {
        int code;
        const wchar_t* text;
    };
    // Success, a cancelled download (12) and an unsupported operation (18) have no text, so there
    // is nothing to show the user for them.
    const Case cases[] = {
        {0, L""},
        {1, L"Failed to connect GPS module!"},
        {2, L"Failed to write data into GPS module!"},
        {3, L"Failed to read data from GPS module!"},
        {10, L"Failed to write data into current project!"},
        {11, L"Failed to open temp file!"},
        {12, L""},
        {13, L"No data in device."},
        {14, L"Switch is not turned on or incompatible GPS device!"},
        {15, L"Can not download data from hot start server!"},
        {16, L"Can not upload hot start data to GPS device!"},
        {17, L"Failed to write destination list into device!"},
        {18, L""},
    };
    for (const Case& c : cases)
    {
        // New for each code, so text left from the case before cannot hide a missing one.
        CString text;
        // The return value says whether there is a message: false exactly for the codes whose text
        // is empty.
        EXPECT_EQ(deviceResultText(c.code, text), *c.text != 0) << c.code;
        EXPECT_EQ(text.str(), c.text) << c.code;
    }
}
