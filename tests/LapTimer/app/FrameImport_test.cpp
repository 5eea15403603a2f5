/*
 * Exercises the device import controller of a CMainFrameCore: reading, clearing and resetting a
 * logger or lap timer, and reacting to what the device watcher reports. ScriptedDialogs stands for
 * the windows, FakeLink for the serial logger and FakeFrameUi for the frame, while DeviceNotices
 * writes down the notifications sent to the views. A test sets the device state, queues answers,
 * calls a command and checks the order of questions, timers and enable calls. A receiver import
 * goes on after the command returns, so a test that starts one must open the link's gate and call
 * finish() before it looks at the result. One test swaps the fake link for the real serial one and
 * talks to a simulated logger.
 */
#include "MainFrameCore.h"

#include "ConditionDb.h"
#include "DeviceCommandUi.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "LangString.h"
#include "LogContent.h"
#include "LogPointList.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SerialLoggerLink.h"
#include "SessListDb.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/FakeGuiServices.h"
#include "support/FrameControllerProbe.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/SimLogger.h"
#include "support/SimLoggerOnPort.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// The device commands' windows, scripted: each records that it was asked and answers as set.
class ScriptedDialogs : public deviceCommandUi_V
{
public:
    // Records "chooser", folder, type and racer, plus " roadbook" when that flag is set; an empty
    // racer leaves a trailing space that the expected strings include. Racers and notes are sized
    // to match the files, so the three lists stay parallel. With no chosenFiles it still returns
    // true, which is the case of a confirmed dialog with nothing picked.
    bool chooseDeviceSessions(const CString& folder, int deviceType, const CString& racer, bool roadbook,
                              std::vector<CString>& files, std::vector<CString>& racers, std::vector<CString>& notes,
                              int& raceType) override
    {
        asked.push_back("chooser " + plat::wideToUtf8(folder.str()) + " " + std::to_string(deviceType) + " " +
                        plat::wideToUtf8(racer.str()) + (roadbook ? " roadbook" : ""));
        files.insert(files.end(), chosenFiles.begin(), chosenFiles.end());
        racers.resize(files.size(), L"R");
        notes.resize(files.size(), L"N");
        raceType = chosenRaceType;
        return true;
    }
    // The type is written even when typeOk is false, so a caller has to go by the return value.
    bool chooseRaceType(bool, int& raceType) override
    {
        asked.push_back("type");
        raceType = chosenRaceType;
        return typeOk;
    }
    // These two values are what the receiver import is later expected to have stored in its
    // session row.
    bool editSessionNote(CString& driver, CString& note) override
    {
        asked.push_back("note");
        driver = L"Kim";
        note = L"Wet";
        return true;
    }
    bool chooseFilesToClear(const CString& folder, int deviceType, std::vector<CString>& paths) override
    {
        asked.push_back("clear " + plat::wideToUtf8(folder.str()) + " " + std::to_string(deviceType));
        paths = toClear;
        return true;
    }
    // Runs the work on the calling thread and passes its result on, so the link has answered by
    // the time the command continues.
    int runSerialWork(const std::function<int()>& work) override
    {
        asked.push_back("serial");
        return work();
    }
    std::vector<std::string> asked;
    std::vector<CString> chosenFiles;
    std::vector<CString> toClear;
    int chosenRaceType = 2;
    bool typeOk = true;
};

// A logger link whose download can be held at a gate, so that a test can look at the frame while
// an import is running. The results and samples are plain fields that the tests set before they
// start a command.
class FakeLink : public loggerLink_V
{
public:
    int downloadLog(CLogPointList* points, const LogDownloadProgress_F&) override
    {
        {
            // The predicate makes the order of release() and this wait irrelevant: a gate that is
            // already open lets the download straight through. The lock ends with this block, so
            // the samples are copied without it.
            std::unique_lock<std::mutex> hold(lock);
            opened.wait(hold, [this] { return open; });
        }
        // Comes after the gate, so a failing download can be held back as well.
        if (failDownload)
            throw std::runtime_error("link lost");
        for (const devlog::Sample_S& s : samples)
        {
            LogPoint_S p;
            p.valid = 1;
            p.time = s.time;
            p.ms = s.ms;
            p.lat = s.lat;
            p.lon = s.lon;
            points->add(p, false, false, false);
        }
        return 0;
    }
    // Fills in the model and the 37 percent even when readResult reports a failure. The 37 is the
    // figure that comes back in the "314 37" notices.
    int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F&) override
    {
        out->modelName = model.c_str();
        out->memoryUsedPercent = 37;
        return readResult;
    }
    int eraseLog(const LogDownloadProgress_F&) override
    {
        // Counts attempts, including those that eraseResult turns into failures.
        ++erases;
        return eraseResult;
    }
    int reconfigureLogFormat(const LogDownloadProgress_F&) override { return 0; }
    void release()
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the lock, so a download that has just tested the gate but is not yet asleep
        // cannot miss the wake-up.
        open = true;
        opened.notify_all();
    }

    std::wstring model = L"WN-K2700MZ";
    int readResult = 0;
    bool failDownload = false;
    int erases = 0;
    int eraseResult = 0;
    std::vector<devlog::Sample_S> samples;
    std::mutex lock;
    std::condition_variable opened;
    // Open by default; a test that wants an import to stay in progress closes it before the read
    // and calls release() later.
    bool open = true;
};

// 308 and 314 as the frame sends them.
class DeviceNotices
{
public:
    // The registry is given a pointer to this object, so the destructor has to unsubscribe before
    // the object goes away.
    DeviceNotices() { m_id = getAppNotifyRegistry().subscribe(&DeviceNotices::onNotify, this); }
    ~DeviceNotices() { getAppNotifyRegistry().unsubscribe(m_id); }
    std::vector<std::string> seen;

private:
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<DeviceNotices*>(user);
        if (code == NOTIFY_DEVICE_STATE)
        {
            const auto* s = static_cast<const DeviceStateInfo_S*>(data);
            // One line per notice: type, model, drive, percent, state. Empty fields keep their
            // separators, so a device that is gone with no model and no drive reads "308 -1   0
            // gone", with three spaces.
            self->seen.push_back("308 " + std::to_string(s->devModel) + " " + plat::wideToUtf8(s->modelName.str()) +
                                 " " + plat::wideToUtf8(s->drivePath.str()) + " " + std::to_string(s->usedPercent) +
                                 (s->attached ? " attached" : " gone"));
        }
        else if (code == NOTIFY_DEVICE_DATA_CHANGED)
        {
            self->seen.push_back("314 " + std::to_string(static_cast<const CDeviceInfo*>(data)->memoryUsedPercent));
        }
        return 0;
    }
    int m_id = 0;
};

// Holds the doubles and the temporary folders that a core is built on. The cores are locals of the
// test bodies, so they are gone before the link and the UI they point to.
class FrameImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("import");
        m_workspace = root + "/ws";
        m_data = root + "/data";
        testenv::rerootFrameStores(m_workspace, m_data);
        CConditionDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        // The link and the data folder are put into the services before a test builds its core
        // from them.
        m_program.frame.loggerLink = &m_link;
        m_program.frame.dataFolder = wide(m_data);
        g_bAppClosing = false;
    }
    // An import makes its new session the current one in a store shared by the whole process; this
    // keeps it from reaching the next test.
    void TearDown() override { CSessListDb::getInstance()->setCurSession(0); }

    // Leaves the model name unset. Without a drive the state is that of a serial device, which is
    // how types 0 and 6 are used below.
    void attach(CMainFrameCore& core, int type, const std::string& drive = "")
    {
        DeviceStateInfo_S state;
        state.devModel = type;
        state.drivePath = wide(drive);
        state.attached = true;
        core.deviceImport().applyDeviceState(state);
    }

    // Ticks timer 1 until the import has ended.
    static bool finish(CMainFrameCore& core, testenv::FakeFrameUi& ui)
    {
        // The phase is polled without ticking. One tick by hand follows, if the timer is still
        // registered, and isImportRunning() is asked after it, because that tick is what lets the
        // frame wrap the import up. A timeout makes the result false.
        const bool ended = testenv::pollUntil(
            [&core] { return CFrameControllerProbe::importPhase(core) == 0; }, std::chrono::seconds(20));
        if (ui.m_timers.count(kTimerImport))
            core.onTimer(kTimerImport);
        return ended && !core.deviceImport().isImportRunning();
    }

    std::string m_workspace;
    std::string m_data;
    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    FakeLink m_link;
    ScriptedDialogs m_dialogs;
};
} // namespace

TEST_F(FrameImportTest, ASerialLoggerOutsideTheReceiverFamilyEndsAfterTheTypeDialog)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, 6);
    m_link.model = L"HB-742RR";
    core.deviceImport().readDeviceData(m_dialogs);
    // The type dialog is reached but not the note dialog, and no timer is started: for this model
    // the command ends without an import.
    EXPECT_EQ(m_dialogs.asked, (std::vector<std::string>{"serial", "type"}));
    EXPECT_EQ(m_ui.m_timers.count(kTimerImport), 0u);
    EXPECT_TRUE(m_ui.m_boxes.empty());
    EXPECT_EQ(core.deviceImport().lastRaceType(), 2);

    // A logger that does not answer: one message, nothing else.
    m_link.readResult = 3;
    m_dialogs.asked.clear();
    core.deviceImport().readDeviceData(m_dialogs);
    EXPECT_EQ(m_dialogs.asked, std::vector<std::string>{"serial"});
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, CString(L"GPS device connect fail."));
}

TEST_F(FrameImportTest, TheReceiverIsImportedWithTheNoteDialogsRacerAndNote)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, 0);
    m_link.samples = devlog::loopSamples(synth::Track(400.0, 300.0, 40.0, 48.0, 11.0), {20, 20}, 1693000000);
    // Closing the gate keeps the download waiting, so the import is certain to be running during
    // the checks that follow.
    m_link.open = false;
    core.deviceImport().readDeviceData(m_dialogs);
    EXPECT_EQ(m_dialogs.asked, (std::vector<std::string>{"serial", "type", "note"}));
    EXPECT_TRUE(core.deviceImport().isImportRunning());
    EXPECT_EQ(m_ui.m_timers[kTimerImport], 10);
    // The frame is disabled once while the import runs; the matching true arrives when it has
    // ended.
    EXPECT_EQ(m_ui.m_enableCalls, std::vector<bool>{false});

    // A second read while this one runs is refused, and says so in the log.
    {
        // The capture starts after the first read, so the text it finds comes from the refused
        // one.
        testenv::DebugLogCapture log;
        m_dialogs.asked.clear();
        core.deviceImport().readDeviceData(m_dialogs);
        EXPECT_TRUE(m_dialogs.asked.empty());
        EXPECT_NE(log.text().find(L"refused"), std::wstring::npos);
        core.deviceImport().startReadLog(4, 2, &m_dialogs.chosenFiles, &m_dialogs.chosenFiles,
                                         &m_dialogs.chosenFiles);
        // Still the single false from the first read: a refused start must not disable the frame
        // again, or the enable calls would no longer pair up.
        EXPECT_EQ(m_ui.m_enableCalls, std::vector<bool>{false});
    }

    // Has to come before finish(), which would otherwise poll for its 20 seconds while the
    // download still waits.
    m_link.release();
    ASSERT_TRUE(finish(core, m_ui));
    EXPECT_EQ(m_ui.m_timers.count(kTimerImport), 0u);
    EXPECT_EQ(m_ui.m_enableCalls, (std::vector<bool>{false, true}));
    // Stops the test here if no session was stored, since the row is looked up by this id.
    ASSERT_GT(core.deviceImport().lastSessionId(), 0);
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(core.deviceImport().lastSessionId(), &row);
    EXPECT_EQ(row.driver, CString(L"Kim"));
    EXPECT_EQ(row.desc, CString(L"Wet"));
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->id, core.deviceImport().lastSessionId());
}

// The exception is thrown inside the download, after the frame was disabled and the timer set.
// Both must be undone as after a good import.
TEST_F(FrameImportTest, AnImportThatThrowsEndsAndGivesTheFrameBack)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, 0);
    m_link.failDownload = true;
    core.deviceImport().readDeviceData(m_dialogs);
    ASSERT_TRUE(finish(core, m_ui));
    EXPECT_EQ(m_ui.m_timers.count(kTimerImport), 0u);
    EXPECT_EQ(m_ui.m_enableCalls, (std::vector<bool>{false, true}));
}

TEST_F(FrameImportTest, ALapTimersChooserGetsTheDeviceFolderAndItsName)
{
    CMainFrameCore core(&m_ui, m_program);
    // The drive has no closing slash here and the chooser still gets "/media/k3100/SESSION/". The
    // watcher test passes "/media/t/" and gets "/media/t/SESSION/", so both spellings give one
    // slash.
    attach(core, 2, "/media/k3100");
    // The stored device name is what the chooser receives as its racer.
    CFrameControllerProbe::deviceName(core).set(L"Blue");
    m_dialogs.chosenRaceType = 6;
    core.deviceImport().readDeviceData(m_dialogs);
    EXPECT_EQ(m_dialogs.asked, std::vector<std::string>{"chooser /media/k3100/SESSION/ 2 Blue roadbook"});
    EXPECT_EQ(core.deviceImport().lastRaceType(), 6);
    EXPECT_FALSE(core.deviceImport().isImportRunning()) << "nothing chosen starts nothing";
    // The state says attached but the type is -1, and reading is refused: the type decides, not
    // the flag.
    attach(core, -1);
    EXPECT_FALSE(core.deviceImport().canReadDeviceData());
    attach(core, 6);
    EXPECT_TRUE(core.deviceImport().canReadDeviceData());
}

TEST_F(FrameImportTest, TheWatchersFindingsAreAnnouncedThenOfferedOnceThePagesExist)
{
    CMainFrameCore core(&m_ui, m_program);
    DeviceNotices notices;
    DeviceEvent_S drive;
    drive.kind = DeviceEvent_S::DEVICE_ATTACHED;
    drive.devModel = 4;
    drive.modelName = L"VX-5200RR";
    drive.drivePath = L"/media/t/";
    drive.usedPercent = 12;
    drive.attached = true;
    drive.holdsLogs = true;

    core.deviceImport().onDeviceEvent(drive, m_dialogs); // the pages do not exist yet
    EXPECT_TRUE(m_ui.m_boxes.empty());
    // The notice goes out although no question is asked, so the views learn of the device before
    // the pages exist.
    EXPECT_EQ(notices.seen, std::vector<std::string>{"308 4 VX-5200RR /media/t/ 12 attached"});
    EXPECT_EQ(core.deviceImport().deviceFields().type, 4);

    core.deviceImport().setPagesReady();
    // Answers are appended and used up one for each question, so a step that asks nothing must
    // leave none queued for the next one.
    m_ui.m_answers.push_back(kIdNo);
    core.deviceImport().onDeviceEvent(drive, m_dialogs);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(698));
    EXPECT_TRUE(m_dialogs.asked.empty()) << "No reads nothing";

    // Two events that must stay silent: the first pass with logs present, and a later pass with no
    // logs. No answer is queued for either, and the box count stays at 1.
    for (auto [firstPass, logs] : {std::pair{true, true}, std::pair{false, false}})
    {
        drive.firstPass = firstPass;
        drive.holdsLogs = logs;
        core.deviceImport().onDeviceEvent(drive, m_dialogs);
        EXPECT_EQ(m_ui.m_boxes.size(), 1u) << "no question at start-up or without logs";
    }

    // Yes runs the read command.
    drive.firstPass = false;
    drive.holdsLogs = true;
    m_ui.m_answers.push_back(kIdYes);
    core.deviceImport().onDeviceEvent(drive, m_dialogs);
    // No device name was set in this test, hence the empty racer at the end.
    EXPECT_EQ(m_dialogs.asked, std::vector<std::string>{"chooser /media/t/SESSION/ 4 "});

    notices.seen.clear();
    DeviceEvent_S serial;
    serial.kind = DeviceEvent_S::DEVICE_ATTACHED;
    serial.devModel = 0;
    serial.modelName = L"WN-K2700MZ";
    serial.usedPercent = 37;
    serial.attached = true;
    // A serial device brings its configuration along, which adds the 314 notice after the 308 one;
    // the drive event above carried none.
    serial.info = std::make_shared<CDeviceInfo>();
    serial.info->memoryUsedPercent = 37;
    m_ui.m_answers.push_back(kIdNo);
    core.deviceImport().onDeviceEvent(serial, m_dialogs);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"308 0 WN-K2700MZ  37 attached", "314 37"}));
    // One question each for No, Yes and this serial logger.
    EXPECT_EQ(m_ui.m_boxes.size(), 3u);

    notices.seen.clear();
    // A default event stands for the device being gone: type -1, no names, 0 percent.
    DeviceEvent_S gone;
    core.deviceImport().onDeviceEvent(gone, m_dialogs);
    EXPECT_EQ(notices.seen, std::vector<std::string>{"308 -1   0 gone"});
    EXPECT_EQ(core.deviceImport().deviceFields().type, -1);

    DeviceEvent_S failed;
    failed.kind = DeviceEvent_S::DEVICE_STATUS_FAILED;
    core.deviceImport().onDeviceEvent(failed, m_dialogs);
    EXPECT_EQ(m_ui.m_boxes.back().text, CString(L"Fail to get device status!"));
}

TEST_F(FrameImportTest, ClearingARunDeletesItsCompanionsByItsOwnName)
{
    // The folder name contains "BIN" on purpose. Replacing it throughout
    // ".../BINDER/SESSION/CIRCUIT/23051201.BIN" would give
    // ".../DATDER/SESSION/CIRCUIT/23051201.DAT", a path outside this device; the companion has to
    // be found by changing the file's own ending.
    const std::string root = testenv::makeTempDir("media") + "/BINDER";
    const std::string circuit = root + "/SESSION/CIRCUIT";
    devlog::writeRun(circuit, "23051201", devlog::binLog({}));
    testenv::writeFile(circuit + "/23051201.POI", "poi");
    devlog::writeRun(circuit, "23051202", devlog::binLog({}), "");
    // Names in another letter case are the same names on the device's storage.
    testenv::writeFile(circuit + "/23051203.bin", "bin");
    testenv::writeFile(circuit + "/23051203.dat", "dat");
    testenv::writeFile(circuit + "/23051203.Poi", "poi");
    // What replacing "BIN" anywhere in the path would have hit.
    const std::string bystander = testenv::makeTempDir("media") + "/DATDER";
    std::filesystem::create_directories(bystander);

    CMainFrameCore core(&m_ui, m_program);
    attach(core, 4, root);
    // Just the log files are handed over. The DAT and POI files that vanish below must be found by
    // the command itself, for the third run in spite of the differing letter case.
    m_dialogs.toClear = {wide(circuit + "/23051201.BIN"), wide(circuit + "/23051202.BIN"),
                         wide(circuit + "/23051203.bin")};
    m_ui.m_answers.push_back(kIdNo);
    core.deviceImport().clearDeviceData(m_dialogs);
    EXPECT_TRUE(std::filesystem::exists(circuit + "/23051201.BIN")) << "No deletes nothing";

    m_ui.m_answers.push_back(kIdYes);
    core.deviceImport().clearDeviceData(m_dialogs);
    EXPECT_EQ(m_dialogs.asked.back(), "clear " + root + "/SESSION/ 4");
    EXPECT_EQ(m_ui.m_boxes.back().text, lang(550));
    for (const char* name : {"23051201.BIN", "23051201.DAT", "23051201.POI", "23051202.BIN", "23051203.bin",
                             "23051203.dat", "23051203.Poi"})
        EXPECT_FALSE(std::filesystem::exists(circuit + "/" + name)) << name;
    // The files go but their folder stays, so the device keeps its layout.
    EXPECT_TRUE(std::filesystem::is_directory(circuit));
    EXPECT_TRUE(std::filesystem::is_directory(bystander));
}

TEST_F(FrameImportTest, SerialClearReadsTheLoggerAgainAndTellsTheViews)
{
    CMainFrameCore core(&m_ui, m_program);
    DeviceNotices notices;
    m_ui.m_answers = {kIdYes};
    core.deviceImport().clearDeviceData(m_dialogs); // no device: the serial question
    EXPECT_EQ(m_ui.m_boxes.back().text, lang(180));
    EXPECT_EQ(m_link.erases, 1);
    // The 37 comes from reading the configuration after the erase. No 308 is sent, since the
    // attached device has not changed.
    EXPECT_EQ(notices.seen, std::vector<std::string>{"314 37"});
}

// The reset goes through the GPS command object, then the frame reads the logger again and
// writes its log format back, all against the simulated logger on a real pty.
TEST_F(FrameImportTest, ResetDeviceResetsReadsAndRewritesTheLogFormatOfTheLogger)
{
    CScaledDevClock clock(20);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    sim.addIdentity("DJ-K2700NV");
    sim.enableCatalogue();
    CRegistrySetting::g_SetGPSAutoScan(false);
    // With scanning off and the port fixed, the serial link goes to the simulated logger and does
    // not search the machine's other ports.
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());
    // Replaces the fixture's FakeLink, and must happen before the core is made from these
    // services.
    m_program.frame.loggerLink = &serialLoggerLink();
    CMainFrameCore core(&m_ui, m_program);
    DeviceNotices notices;

    m_ui.m_answers = {kIdNo};
    core.deviceImport().resetDevice(m_dialogs);
    EXPECT_EQ(m_ui.m_boxes.back().text, lang(372));
    // Answering No must leave the logger alone: no command on the wire and no notice to the views.
    EXPECT_TRUE(sim.queries().empty());
    EXPECT_TRUE(notices.seen.empty());

    m_ui.m_answers = {kIdYes};
    core.deviceImport().resetDevice(m_dialogs);
    EXPECT_EQ(sim.queryCount("PMTK182,9"), 1);
    // Both entries are indexed next, so the test stops here if the count differs.
    ASSERT_EQ(notices.seen.size(), 2u);
    ASSERT_EQ(notices.seen[1].rfind("314 ", 0), 0u) << notices.seen[1];
    // The percentage depends on the simulated logger, so it is cut out of the 314 notice, "314 "
    // being four characters, and used to build the 308 text. That proves both notices carry the
    // same reading.
    const std::string percent = notices.seen[1].substr(4);
    EXPECT_NE(percent, "-1");
    // No device was attached in this test, so model and drive are empty and the state is still
    // gone.
    EXPECT_EQ(notices.seen[0], "308 0   " + percent + " gone");
    // Heading and satellite count off, the track fields on, written once with the reset flag.
    EXPECT_EQ(sim.queryCount("PMTK182,1,2,"), 1);
    LogContent_S written(LogContent_S::PRESET_BASIC);
    // The simulated logger keeps its format mask as hexadecimal text; decoding it into the field
    // flags lets the checks name fields instead of bits.
    written.fromMask(std::stoi(sim.setting("mask"), nullptr, 16));
    EXPECT_EQ(written.getHeading(), 0);
    EXPECT_EQ(written.getNsat(), 0);
    EXPECT_NE(written.getSpeed(), 0);

    // No logger answers: no notices, the reset's own message, the frame carries on.
    notices.seen.clear();
    sim.unplug();
    // Emptied here so that the single message counted at the end belongs to the reset without a
    // logger.
    testenv::testGuiServices().reset();
    m_ui.m_answers = {kIdYes};
    core.deviceImport().resetDevice(m_dialogs);
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_EQ(testenv::testGuiServices().messages().size(), 1u);
}

TEST_F(FrameImportTest, AFailedSerialClearIsShownWithItsReason)
{
    CMainFrameCore core(&m_ui, m_program);
    // SetUp does not reset these services, and the comparison below expects exactly one message.
    testenv::testGuiServices().reset();
    m_link.eraseResult = 1;
    m_ui.m_answers = {kIdYes};
    core.deviceImport().clearDeviceData(m_dialogs);
    EXPECT_EQ(m_link.erases, 1);
    // The failure arrives through the GUI services and not as a box of the frame, which is why it
    // is looked for here.
    EXPECT_EQ(testenv::testGuiServices().messages(), std::vector<CString>{lang(126)});
}

TEST_F(FrameImportTest, AReadStopsTheChartReplayFirstButARefusedOneDoesNot)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, 6);
    m_link.model = L"HB-742RR";
    core.deviceImport().readDeviceData(m_dialogs);
    EXPECT_EQ(m_ui.m_nChartReplayStops, 1);
    // The WiFi entry with nothing to read still stops the replay before it checks its lists.
    core.deviceImport().startReadLog(4, 2, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_ui.m_nChartReplayStops, 2);

    attach(core, 0);
    m_link.model = L"WN-K2700MZ";
    m_link.samples = devlog::loopSamples(synth::Track(400.0, 300.0, 40.0, 48.0, 11.0), {20, 20}, 1693000000);
    // Holds this import open, so the two calls after it meet a running one and must leave the
    // count at 3.
    m_link.open = false;
    core.deviceImport().readDeviceData(m_dialogs);
    ASSERT_TRUE(core.deviceImport().isImportRunning());
    EXPECT_EQ(m_ui.m_nChartReplayStops, 3);
    core.deviceImport().readDeviceData(m_dialogs);
    core.deviceImport().startReadLog(4, 2, &m_dialogs.chosenFiles, &m_dialogs.chosenFiles,
                                     &m_dialogs.chosenFiles);
    EXPECT_EQ(m_ui.m_nChartReplayStops, 3);
    // The import has to end before the test does, because its download is waiting on the fixture's
    // own link.
    m_link.release();
    ASSERT_TRUE(finish(core, m_ui));
}
