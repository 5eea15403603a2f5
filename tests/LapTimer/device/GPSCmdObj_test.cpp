// The serial logger's configuration commands: their journal lines, what they store, what they
// write to a simulated logger on a real pty, and what they show.
#include "GPSCmdObj.h"

#include "CmdRegistry.h"
#include "DevClock.h"
#include "DeviceErrorMessage.h"
#include "DeviceInfo.h"
#include "GpsCmdUi.h"
#include "GpsConfigRequest.h"
#include "GpsDevice.h"
#include "Platform/Utf.h"
#include "RegistrySetting.h"
#include "support/Files.h"
#include "support/OwnProcess.h"
#include "support/SimLogger.h"
#include "support/SimLoggerOnPort.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kTimeFactor = 20;

// The GUI side, recorded: every window with its texts, every message, and the order in which
// windows were hidden, messages shown and windows closed.
class CRecordingGpsUi : public gpsCmdUi_V
{
public:
    // What one progress window has shown. line1 keeps the latest text, line2 the whole history,
    // since the tests check the sequence and the cancel rule counts its entries. pos stays -1
    // until a position is set, and ranged tells whether setPosMax was called.
    struct Window_S
    {
        CString caption;
        CString button;
        CString line1;
        std::vector<CString> line2;
        bool ranged = false;
        int pos = -1;
    };

    // The record is shared between the list and the window, so a test can still read it after the
    // command has destroyed its window. The window also refers back to this object, which must
    // therefore outlive it.
    std::unique_ptr<gpsProgressWindow_V> openProgress() override
    {
        windows.push_back(std::make_shared<Window_S>());
        return std::make_unique<CWindow>(*this, windows.back());
    }
    void message(const CString& text, GuiMessageKind_E kind) override
    {
        messages.push_back(text);
        kinds.push_back(kind);
        events += "message ";
    }
    // Both ends of the wait cursor go into events, so a test can see whether it was taken off
    // before a message appeared.
    void waitCursor(bool on) override { events += on ? "wait " : "unwait "; }

    std::vector<std::shared_ptr<Window_S>> windows;
    std::vector<CString> messages;
    std::vector<GuiMessageKind_E> kinds;
    // Each event is a word followed by a space, so expected strings end in a space as well. The
    // text is not cleared between commands; a later check includes the events of earlier ones.
    std::string events;
    // The window's button counts as pressed once line 2 has shown this many texts.
    int cancelAfterTexts = -1;

private:
    class CWindow : public gpsProgressWindow_V
    {
    public:
        CWindow(CRecordingGpsUi& ui, std::shared_ptr<Window_S> w) : m_ui(ui), m_w(std::move(w)) {}
        void setCaption(const CString& text) override { m_w->caption = text; }
        void setButtonText(const CString& text) override { m_w->button = text; }
        void setText(int line, const CString& text) override
        {
            if (line == 1)
                m_w->line1 = text;
            else
                m_w->line2.push_back(text);
        }
        void setPosMax(int pos, int) override
        {
            m_w->ranged = true;
            m_w->pos = pos;
        }
        void setPos(int pos) override { m_w->pos = pos; }
        bool isCancelled() const override
        {
            // Becomes true as soon as enough texts have been shown and stays so, because line2
            // only grows. With cancelAfterTexts at 2, the second text presses the button; -1 never
            // does.
            return m_ui.cancelAfterTexts >= 0 && static_cast<int>(m_w->line2.size()) >= m_ui.cancelAfterTexts;
        }
        void hide() override { m_ui.events += "hide "; }
        // The work runs directly on the calling thread, so its events and texts are complete and
        // in a fixed order when run returns.
        int run(const std::function<int()>& work) override { return work(); }
        void close() override { m_ui.events += "close "; }

    private:
        CRecordingGpsUi& m_ui;
        std::shared_ptr<Window_S> m_w;
    };
};

// Puts a recorder into the single CGPSCmdObj and takes it out again at the end of the scope, so
// the object keeps no pointer to a recorder that has gone. The recorder must be declared before
// this scope.
class CScopedGpsUi
{
public:
    explicit CScopedGpsUi(gpsCmdUi_V& ui) { CGPSCmdObj::getInstance()->setUi(&ui); }
    ~CScopedGpsUi() { CGPSCmdObj::getInstance()->setUi(nullptr); }
};

// Gives each log mode values of its own, so a test can tell which entry was used: entry 3 has 4
// seconds, 40 metres and 103 km/h. No criterion is ticked here; the tests tick what they need.
std::vector<DataLogOption_S> criteriaTable()
{
    std::vector<DataLogOption_S> options(CRegistrySetting::kDataLogOptionCount);
    for (size_t i = 0; i < options.size(); ++i)
    {
        options[i].period = static_cast<int>(i) + 1;
        options[i].distance = 10 * (static_cast<int>(i) + 1);
        options[i].speed = 100 + static_cast<int>(i);
    }
    return options;
}

// The order of the members matters: clock and recorder come before the scopes that install them,
// so on destruction the scopes are undone first. The simulators, declared last, go before all of
// these.
class GPSCmdObjTest : public ::testing::Test
{
protected:
    // Adds a simulator that identifies itself as the given model and answers the catalogue. Each
    // one is held by pointer, so a reference returned earlier stays valid when the list grows.
    CSimLogger& logger(const std::string& model)
    {
        m_sims.push_back(std::make_unique<CSimLogger>());
        CSimLogger& sim = *m_sims.back();
        sim.addIdentity(model);
        sim.enableCatalogue();
        return sim;
    }

    CScaledDevClock m_clock{kTimeFactor};
    testenv::CSerialClockScope m_scope{m_clock};
    CRecordingGpsUi m_ui;
    CScopedGpsUi m_uiScope{m_ui};
    std::vector<std::unique_ptr<CSimLogger>> m_sims;
};

// Reads the journal as UTF-16 with the low byte first, skipping the two bytes of the byte order
// mark. The units are then narrowed to char, which keeps only plain ASCII text intact; the
// expected lines contain nothing else.
std::string journalText(const std::string& path)
{
    const std::string bytes = testenv::readAll(path);
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return std::string(units.begin(), units.end());
}
} // namespace

// Each case changes a common request and checks the device record made from it. The record has to
// tell apart a value to write, a criterion that is off (0) and a setting to be left alone (0xFF,
// -1 or kNotSet, depending on the field).
TEST(GpsConfigRequest, DeviceRecordFollowsTheRequest)
{
    const std::vector<DataLogOption_S> options = criteriaTable();
    CDevScheduleList schedules;
    schedules.addWeekly(0x02, 7, 30, 90);
    struct Case
    {
        const char* what;
        std::function<void(GpsConfigRequest_S&)> change;
        std::function<void(const CDeviceInfo&)> check;
    };
    const Case cases[] = {
        {"unchecked criteria write zeros, bytes from the ints", [](GpsConfigRequest_S&) {},
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.logSeconds + d.logMetres + d.logSpeedKmh, 0);
             EXPECT_EQ(d.overwriteWhenFull, 1);
             // Left alone: without speedRules the byte is 0xFF, and the request's -1 for fiveHzLog
             // likewise becomes 0xFF when stored in a byte.
             EXPECT_EQ(d.speedDependentLog, 0xFF);
             EXPECT_EQ(d.fiveHzLog, 0xFF);
             EXPECT_EQ(d.vibrationDetector, 1);
             EXPECT_EQ(d.buzzer, 0);
             EXPECT_EQ(d.speedAlarm, 0);
             EXPECT_EQ(d.deviceNameRead, 0xFF);
             EXPECT_EQ(d.schedules.weeklyCount(), 0);
             EXPECT_EQ(d.memoryUsedPercent, CDeviceInfo::kNotSet);
         }},
        {"checked criteria of the mode, stop when full, name and schedules",
         [&](GpsConfigRequest_S& r) {
             // The log mode is the index into the options, so entry 3 supplies the values. Period
             // and speed are ticked and give 4 and 103; the distance of 40 is not ticked and is
             // written as 0.
             r.logMode = 3;
             // A value other than 1 also means stop: with 7, overwriteWhenFull becomes 0.
             r.logFullMode = 7;
             // The table must outlive this function, since the record is made from it afterwards.
             // It is therefore allocated here and deleted at the end of the loop.
             auto* table = new std::vector<DataLogOption_S>(options);
             (*table)[3].periodChecked = (*table)[3].speedChecked = true;
             r.options = table;
             r.supportDeviceName = true;
             r.deviceName = L"My_Bike";
             r.schedules = &schedules;
         },
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.logSeconds, 4);
             EXPECT_EQ(d.logMetres, 0);
             EXPECT_EQ(d.logSpeedKmh, 103);
             EXPECT_EQ(d.overwriteWhenFull, 0);
             EXPECT_EQ(d.deviceNameRead, 1);
             EXPECT_STREQ(d.deviceName.c_str(), "My_Bike");
             EXPECT_EQ(d.schedules.weeklyCount(), 1);
         }},
        {"speed rules in mode 9",
         [](GpsConfigRequest_S& r) {
             // The two speeds reach the record only when speedRules is set and the mode is 9.
             r.speedRules = true;
             r.logMode = 9;
             r.lowSpeed = 10;
             r.highSpeed = 50;
         },
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.speedDependentLog, 1);
             EXPECT_EQ(d.lowSpeedKmh, 10);
             EXPECT_EQ(d.highSpeedKmh, 50);
         }},
        {"speed rules in another mode turn them off",
         [](GpsConfigRequest_S& r) {
             r.speedRules = true;
             // Mode 8 makes the rules 0, an explicit off, and the low speed of 10 is dropped
             // rather than written.
             r.logMode = 8;
             r.lowSpeed = 10;
         },
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.speedDependentLog, 0);
             EXPECT_EQ(d.lowSpeedKmh, CDeviceInfo::kNotSet);
         }},
        {"the switch at 5 Hz keeps the logger's criteria",
         [&](GpsConfigRequest_S& r) {
             auto* table = new std::vector<DataLogOption_S>(options);
             (*table)[0].periodChecked = true;
             r.options = table;
             r.fiveHzLog = 1;
             // With this flag the request for 5 Hz is not passed on. The three criteria become -1
             // although one is ticked; 0 would have switched them off on the logger.
             r.switchAt5Hz = true;
         },
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.fiveHzLog, 0xFF);
             EXPECT_EQ(d.logSeconds, -1);
             EXPECT_EQ(d.logMetres, -1);
             EXPECT_EQ(d.logSpeedKmh, -1);
         }},
        {"alarm",
         [](GpsConfigRequest_S& r) {
             r.alarm = true;
             r.alarmSpeed = 100;
             r.alarmSeconds = 1;
         },
         [](const CDeviceInfo& d) {
             EXPECT_EQ(d.speedAlarm, 1);
             EXPECT_EQ(d.alarmSpeedKmh, 100);
             EXPECT_EQ(d.alarmSeconds, 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpsConfigRequest_S request;
        // The defaults are set anew for each case, so no case depends on the one before it.
        request.options = &options;
        request.fiveHzLog = -1;
        request.vibrationDetector = 1;
        c.change(request);
        CDeviceInfo record;
        gpsConfigDeviceRecord(request, record);
        c.check(record);
        // Only a table that the case allocated itself is deleted; the shared one is a local
        // vector. The checks use EXPECT, so a failing case still gets here.
        if (request.options != &options)
            delete request.options;
    }
}

// Drives the callback directly, without a device. The arguments after the code depend on the code:
// a number for 105 and 102, a narrow string for 110, two numbers for 112 and none for 113. True
// means that the operation may go on.
TEST(GpsStatusText, LineTwoOfEveryKindOfCode)
{
    CRecordingGpsUi ui;
    std::unique_ptr<gpsProgressWindow_V> window = ui.openProgress();
    CRecordingGpsUi::Window_S& w = *ui.windows.back();
    EXPECT_TRUE(gpsProgressCallback(40, window.get(), 105, 7));
    EXPECT_TRUE(gpsProgressCallback(50, window.get(), 110, "ABC"));
    EXPECT_TRUE(gpsProgressCallback(60, window.get(), 112, 2048, 8192));
    EXPECT_TRUE(gpsProgressCallback(70, window.get(), 102, 3));
    EXPECT_TRUE(gpsProgressCallback(80, window.get(), 113));
    EXPECT_EQ(w.pos, 80);
    // Unknown codes change nothing.
    EXPECT_FALSE(gpsProgressCallback(90, window.get(), 100));
    EXPECT_FALSE(gpsProgressCallback(90, window.get(), 115, 1));
    EXPECT_EQ(w.line2, (std::vector<CString>{L"Scan 7th comport ... ", L"ABC",
                                             L"Retrieve log data (2048 bytes / 8192 bytes)",
                                             L"Retrieve Log data #3 entry ...", L"Always Hot Start..."}));
    EXPECT_EQ(w.pos, 80);
    // A pressed button stops the operation and changes nothing more.
    ui.cancelAfterTexts = 5;
    EXPECT_FALSE(gpsProgressCallback(95, window.get(), 106));
    EXPECT_EQ(w.line2.size(), 5u);
    EXPECT_EQ(w.pos, 80);
}

// Runs in a process of its own because the command registry and the stored settings are shared by
// the whole process. The steps build on each other: the port stored by the reset is what the first
// configuration must leave in place.
TEST(GPSCmdObj, JournalLinesAndStoredOptions)
{
    testenv::inOwnProcess([] {
        const std::string callLog = testenv::makeTempDir() + "/cmdLog.cmd";
        // The journal has to be open before the first command, or that command's line would be
        // missing from the text compared at the end.
        getCmdRegistry()->open(plat::utf8ToWide(callLog).c_str(), nullptr);
        CRecordingGpsUi ui;
        CScopedGpsUi scope(ui);
        CScaledDevClock clock(kTimeFactor);
        testenv::CSerialClockScope clockScope(clock);

        // Nothing answers on port 3: the reset fails.
        bool connected = true;
        CmdResult* reset = CGPSCmdObj::getInstance()->gpsResetDevice(false, 3, &connected);
        EXPECT_EQ(reset->code, 2);
        EXPECT_FALSE(connected);
        EXPECT_EQ(getCmdRegistry()->result().code, 2);
        EXPECT_EQ(ui.messages, std::vector<CString>{L"Failed to connect GPS module!"});
        // The window is hidden before the message appears and closed only after it.
        EXPECT_EQ(ui.events, "hide message close ");
        ASSERT_EQ(ui.windows.size(), 1u);
        EXPECT_EQ(ui.windows[0]->caption, L"Resetting device...");
        EXPECT_EQ(ui.windows[0]->line1, L"Resetting device...");
        EXPECT_EQ(ui.windows[0]->button, L"Aborted...");
        EXPECT_FALSE(ui.windows[0]->ranged);
        // The port and the scan setting are stored even though the reset failed.
        EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), 3);
        EXPECT_FALSE(CRegistrySetting::g_GetGPSAutoScan());

        EXPECT_EQ(CGPSCmdObj::gpsReconnect()->code, 1);

        // Not connected: journalled and stored, no window, no traffic; the port stays.
        std::vector<DataLogOption_S> options = criteriaTable();
        // Entry 4 belongs to log mode 4 and has a period of 5, which is where the journal's
        // minTime of 5 comes from.
        options[4].periodChecked = true;
        GpsConfigRequest_S request;
        // While scanning is on, the port in the request is neither journalled nor stored, so port
        // 9 has no effect and 3 remains.
        request.autoScan = true;
        request.comPort = 9;
        request.logMode = 4;
        request.options = &options;
        CmdResult* config = CGPSCmdObj::gpsConfigGPS(request);
        EXPECT_EQ(config->code, 1);
        ASSERT_NE(config->value.member(L"return"), nullptr);
        EXPECT_STREQ(config->value.member(L"return")->getString(), L"true");
        // Still only the reset's window: neither the reconnect nor this configuration opened one.
        EXPECT_EQ(ui.windows.size(), 1u);
        EXPECT_TRUE(CRegistrySetting::g_GetGPSAutoScan());
        EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), 3);
        EXPECT_EQ(CRegistrySetting::g_GetGPSLogMode(), 4);
        EXPECT_TRUE((*CRegistrySetting::g_GetGPSLogOptions())[4].periodChecked);

        // Stop when full, no criterion, with a name.
        options[4].periodChecked = false;
        request.logFullMode = 1;
        // With scanning off the port counts again: the second line names comPort 9, and the
        // setting follows.
        request.autoScan = false;
        request.supportDeviceName = true;
        request.deviceName = L"My_Bike";
        request.connected = false;
        CGPSCmdObj::gpsConfigGPS(request);

        // The journal is compared as a whole, so the order of the keys, which is alphabetical, and
        // the quoting of every value as a string are part of the format. Each line ends in CR CR
        // LF.
        EXPECT_EQ(
            journalText(callLog),
            "gpsResetDevice( { \"autoScan\" : \"false\" , \"comPort\" : \"3\" } );\r\r\n"
            "gpsReconnect( {  } );\r\r\n"
            "gpsConfigGPS( { \"autoHotStart\" : \"false\" , \"autoScan\" : \"true\" , \"logFullMode\" : "
            "\"overwrite\" , \"logMode\" : \"General\" , \"minTime\" : \"5\" , \"supportDeviceName\" : "
            "\"false\" } );\r\r\n"
            "gpsConfigGPS( { \"autoHotStart\" : \"false\" , \"autoScan\" : \"false\" , \"comPort\" : \"9\" , "
            "\"deviceName\" : \"My_Bike\" , \"logFullMode\" : \"stop\" , \"logMode\" : \"General\" , "
            "\"supportDeviceName\" : \"true\" } );\r\r\n");
        EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), 9);
    });
}

// Two requests go to the same simulator, the second after it has been unplugged. Storing the
// options must not depend on the logger having taken them.
TEST_F(GPSCmdObjTest, SettingsReachTheLoggerAndAFailedWriteStillStoresThem)
{
    CSimLogger& sim = logger("DJ-K2700NV");
    sim.setSetting("name", "Old");
    std::vector<DataLogOption_S> options = criteriaTable();
    GpsConfigRequest_S request;
    request.comPort = sim.portNumber();
    request.logMode = 2;
    request.logFullMode = 1;
    request.options = &options;
    request.connected = true;
    request.supportDeviceName = true;
    request.deviceName = L"My_Bike";
    // -1 leaves these settings alone, as the record test shows for 5 Hz logging.
    request.fiveHzLog = -1;
    request.vibrationDetector = request.buzzer = -1;
    request.alarm = true;
    request.alarmSpeed = 100;
    request.alarmSeconds = 1;
    CmdResult* r = CGPSCmdObj::gpsConfigGPS(request);
    EXPECT_EQ(r->code, 1);
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_EQ(sim.setting("name"), "My_Bike");
    EXPECT_EQ(sim.queryCount("PMTK182,1,6,2"), 1); // stop logging when full
    // The three numbers are the alarm switched on, its speed of 100 and its time of 1 second.
    EXPECT_EQ(sim.queryCount("PNKV020,1,100,1"), 1);
    ASSERT_EQ(m_ui.windows.size(), 1u);
    EXPECT_EQ(m_ui.windows[0]->caption, L"Connecting to GPS module...");
    EXPECT_EQ(m_ui.windows[0]->button, L"Cancel");
    EXPECT_TRUE(m_ui.windows[0]->ranged);
    EXPECT_FALSE(m_ui.windows[0]->line2.empty());
    EXPECT_EQ(m_ui.events, "close ");

    // The logger has gone: the message while the window is still up, code 2, options stored.
    sim.unplug();
    // A mode different from the first request's, so finding 6 in the settings proves that the
    // failed request was the one stored.
    request.logMode = 6;
    r = CGPSCmdObj::gpsConfigGPS(request);
    EXPECT_EQ(r->code, 2);
    EXPECT_STREQ(r->value.member(L"return")->getString(), L"false");
    EXPECT_EQ(m_ui.messages, std::vector<CString>{L"Failed to connect GPS module!"});
    EXPECT_EQ(m_ui.kinds, std::vector<GuiMessageKind_E>{kGuiMessageError});
    // The first close comes from the successful request. The failure adds its message and then its
    // close, without the hide that a failed reset shows.
    EXPECT_EQ(m_ui.events, "close message close ");
    EXPECT_EQ(CRegistrySetting::g_GetGPSLogMode(), 6);
}

// The clear and the read take no port. They use the one that the reset has stored, so the reset
// has to come first.
TEST_F(GPSCmdObjTest, ResetClearAndReadOnTheLogger)
{
    CSimLogger& sim = logger("DJ-K2700NV");
    bool connected = false;
    EXPECT_EQ(CGPSCmdObj::gpsResetDevice(false, sim.portNumber(), &connected)->code, 1);
    EXPECT_TRUE(connected);
    EXPECT_EQ(sim.queryCount("PMTK182,9"), 1);

    // Drops what the reset sent, so the count below covers the clear alone.
    sim.clearQueries();
    CmdResult* cleared = CGPSCmdObj::gpsClearDeviceLog();
    EXPECT_EQ(cleared->code, 1);
    EXPECT_EQ(sim.queryCount("PMTK182,6,1"), 1);
    EXPECT_EQ(m_ui.messages, std::vector<CString>{L"Device storage is empty now!"});
    EXPECT_EQ(m_ui.kinds, std::vector<GuiMessageKind_E>{kGuiMessageInformation});
    EXPECT_EQ(m_ui.windows.back()->caption, L"Clearing GPS log...");
    // After the reset's close, the clear closes its window and takes off the wait cursor before it
    // reports success; the user never sees the message behind a busy window.
    EXPECT_EQ(m_ui.events, "close wait close unwait message ");

    CDeviceInfo info;
    EXPECT_TRUE(CGPSCmdObj::gpsConnectAndReadConfig(&info));
    EXPECT_EQ(info.modelId, 2);

    // A model that serves neither: 18, counted as a failure but shown to nobody.
    m_ui.messages.clear();
    CSimLogger& other = logger("WN-K2400");
    // Later commands go to the second simulator from here on, since they read the port from the
    // settings.
    CRegistrySetting::g_SetGPSComPort(other.portNumber());
    EXPECT_EQ(CGPSCmdObj::gpsClearDeviceLog()->code, 2);
    EXPECT_FALSE(CGPSCmdObj::gpsConnectAndReadConfig(&info));
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(GPSCmdObjTest, CancelDuringTheScanShowsItsMessage)
{
    // This simulator gets no identity and no catalogue, so the scan finds no known logger at the
    // first port and moves on.
    CSimLogger& quiet = m_sims.emplace_back(std::make_unique<CSimLogger>()).operator*();
    CSimLogger& sim = logger("DJ-K2700NV");
    const UINT ports[] = {static_cast<UINT>(quiet.portNumber()), static_cast<UINT>(sim.portNumber())};
    GpsDeviceParts_S parts{m_clock};
    // Replaces the search for ports. It answers to one driver name only and finds nothing for
    // others, so the scan meets exactly these two ports in a fixed order. It returns the number of
    // ports it put into the list.
    parts.findPorts = [&](const wchar_t* d, std::vector<UINT>& found) {
        if (std::wstring(d) != L"CP210x USB to UART Bridge")
            return 0;
        found.assign(std::begin(ports), std::end(ports));
        return 2;
    };
    CGPSCmdObj::getInstance()->setDeviceParts(parts);
    CRegistrySetting::g_SetGPSAutoScan(true);
    // Pressed while the scan is at the second port: the logger there is never asked.
    m_ui.cancelAfterTexts = 2;
    CDeviceInfo info;
    EXPECT_FALSE(CGPSCmdObj::gpsConnectAndReadConfig(&info));
    EXPECT_EQ(sim.queryCount("PNKV000"), 0);
    EXPECT_EQ(m_ui.messages, std::vector<CString>{L"Switch is not turned on or incompatible GPS device!"});
    // A cancelled scan is reported like a failed reset: window hidden, message shown, window
    // closed.
    EXPECT_EQ(m_ui.events, "hide message close ");
}

// The second registration must do no harm to the table. It runs in a process of its own because
// the registry keeps the commands for as long as the process lives.
TEST(GPSCmdObj, RegistersItsTableOnce)
{
    testenv::inOwnProcess([] {
        CGPSCmdObj::getInstance()->registerCommands();
        CGPSCmdObj::getInstance()->registerCommands();
        zqJsonValue_C args;
        EXPECT_TRUE(getCmdRegistry()->dispatch(L"gpsReadDeviceLog", &args));
        EXPECT_TRUE(getCmdRegistry()->dispatch(L"gpsConfigDevice", &args));
        // The journal writes this name, but the table lists the command as gpsConfigDevice, so a
        // journalled name need not be one that can be dispatched.
        EXPECT_FALSE(getCmdRegistry()->dispatch(L"gpsConfigGPS", &args));
    });
}
