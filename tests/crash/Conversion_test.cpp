// The older data model converted at the first start on its workspace, stopped at each of its
// writes (killed, with the disk full from that write on, or by a power cut): the starts that follow finish the
// conversion, so every older track ends a whole session, none lost and none doubled, and every
// database is intact.

#include "AppStartup.h"
#include "ConditionDb.h"
#include "DbConversion.h"
#include "LocalTrackDb.h"
#include "MainFrameCore.h"
#include "RefBeaconDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessListDb.h"
#include "TrackMapDb.h"

#include "LapTimer/app/LegacyWorkspace.h"
#include "Platform/registry/Registry.h"
#include "support/FakeFrameUi.h"
#include "support/Files.h"
#include "support/crash/CutRun.h"
#include "support/crash/WorkspaceState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using crashtest::CutMode_E;

namespace
{
const wchar_t* const kOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Every start after a cut is a process of its own: the writes are tried in parts side by side.
constexpr int kParts = 3;

class Conversion : public testing::TestWithParam<std::tuple<CutMode_E, int>>
{
protected:
    // A short recorded track of one user and a reference gate in the older model, no
    // sessions folder yet, and the older program's version in the options.
    void SetUp() override
    {
        m_root = testenv::makeTempDir("conversion");
        for (const crashtest::Folder_S& f : folders())
            fs::create_directories(f.path);
        useRegistry();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        CRegistrySetting::g_SetDistanceUnit(0);
        CRegistrySetting::g_SetAppVer(L"3.98.000");
        CRegistrySetting::g_SetWorkspaceLocation(wide(workspace()));
        // The project library keeps what it opened for the life of its process: it is used in
        // children only, so that every run starts from the files alone.
        crashtest::CutTrial_S write;
        write.reset = [] {};
        write.operation = [this] {
            legacytest::LegacyTrack_S track;
            track.file = "TrackFile_0";
            track.racingType = L"Sprint";
            track.points = legacytest::pointsFor(0, 4);
            track.fields[L"UsedBcn"] = L"Somewhere";
            legacytest::writeLegacyWorkspace(workspace(), {L"Anna"}, {track}, {{46.5, 7.5, 46.5002, 7.5002}});
            return true;
        };
        ASSERT_TRUE(crashtest::runUncut(write));
        useRegistry();
        m_pristine = m_root + "/pristine";
        fs::create_directories(m_pristine);
        for (const crashtest::Folder_S& f : folders())
            fs::copy(f.path, m_pristine + "/" + f.label, fs::copy_options::recursive);
    }

    std::string workspace() const { return m_root + "/ws"; }
    std::string data() const { return m_root + "/data"; }
    std::vector<crashtest::Folder_S> folders() const
    {
        return {{"ws", workspace()}, {"data", data()}, {"reg", m_root + "/reg"}};
    }

    // The options store opened afresh from its file, which a run may have put back.
    void useRegistry() { plat::reg::setStoreFile(m_root + "/reg/registry.db"); }

    void reset()
    {
        for (const crashtest::Folder_S& f : folders())
            crashtest::restoreFolder(m_pristine + "/" + f.label, f.path);
        useRegistry();
    }

    crashtest::State_T capture() const
    {
        return crashtest::captureState(folders(), {"racing_debug.log", "-journal"});
    }

    // One start of the program as far as the conversion goes: the start-up decision, the frame's
    // creation with its conversion pass, and timer 4's tick once the pass ended. The state the
    // start ended in goes to <root>/state; false when it could not be written there.
    bool start() const
    {
        CAppStartup startup;
        startup.services() = sportStartupServices(nullptr);
        startup.services().registerCommandTables = nullptr;
        startup.prepareConversion(wide(workspace()));
        const ConversionHandover_S handover = startup.handOverConversion();
        // The stores the frame uses, in this run's folders (the start made the sessions folder).
        CRegistrySetting::g_SetWorkspaceLocation(wide(workspace()));
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);
        CRoadbookDb::getInstance()->reRoot(wide(workspace()));
        CTrackMapDb::getInstance().rootAt(wide(data()));
        CLocalTrackDb::getInstance().rootAt(wide(data()));
        CConditionDb::getInstance()->reRoot(wide(data()));
        CRefBeaconDb::getInstance()->reRoot(wide(data()));
        ProgramServices_S program;
        program.frame.dataFolder = wide(data());
        std::promise<void> passEnded;
        program.workers.dbConvert = [&passEnded](frameWorkerParts_V& frame) {
            CDbConversion(frame).runPass();
            passEnded.set_value();
        };
        testenv::FakeFrameUi ui;
        int state = 0;
        {
            CMainFrameCore core(&ui, program);
            core.dbConversion().setStartState(handover.dbConvertState, handover.convertStep);
            // As the window's creation does: what killed replacements left is swept first.
            if (!core.checkWorkspace())
                return false;
            core.beginCreate();
            core.joinInitThread();
            core.finishCreate();
            if (core.dbConversion().state() >= 2 && core.dbConversion().state() <= 4)
                passEnded.get_future().wait();
            state = core.dbConversion().state();
            core.onTimer(kTimerDbConvert);
        }
        CSportProjMgr::getInstance()->close();
        std::FILE* out = std::fopen((m_root + "/state").c_str(), "w");
        if (!out)
            return false;
        const bool written = std::fprintf(out, "%d", state) > 0;
        return std::fclose(out) == 0 && written;
    }

    // Starts, each in a process of its own as the program starts again between passes, until
    // one has no conversion left to run or finish.
    testing::AssertionResult startUntilConverted() const
    {
        crashtest::CutTrial_S next;
        next.reset = [] {};
        next.operation = [this] { return start(); };
        for (int n = 0; n < 4; ++n)
        {
            const testing::AssertionResult ran = crashtest::runUncut(next);
            if (!ran)
                return ran;
            const int state = std::stoi(testenv::readAll(m_root + "/state"));
            if (state == 0 || state == 5)
                return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "four starts did not finish the conversion";
    }

    std::string m_root;
    std::string m_pristine;
};

TEST_P(Conversion, EveryCutIsFinishedByTheStartsThatFollow)
{
    crashtest::CutTrial_S trial;
    trial.reset = [this] { reset(); };
    trial.operation = [this] { return start(); };
    trial.keepAt = [this](const std::string& copy, const std::string& previous) {
        for (const crashtest::Folder_S& f : folders())
            crashtest::keepFolder(f.path, copy + "/" + f.label, previous.empty() ? previous : previous + "/" + f.label);
    };
    trial.putBack = [this](const std::string& copy) {
        for (const crashtest::Folder_S& f : folders())
            crashtest::restoreFolder(copy + "/" + f.label, f.path);
        useRegistry();
    };
    trial.shares = kParts;
    trial.share = std::get<1>(GetParam());
    ASSERT_TRUE(crashtest::runUncut(trial));
    ASSERT_TRUE(startUntilConverted());
    const crashtest::State_T after = capture();
    reset();
    ASSERT_NE(capture(), after) << "the conversion changes something";
    trial.check = [&](int64_t) {
        const testing::AssertionResult started = startUntilConverted();
        if (!started)
            return started;
        // Converted as an uncut first start converts: nothing of before stays, nothing is missing.
        const testing::AssertionResult whole = crashtest::wholeOrAbsent(
            after, after, capture(), [](const std::string&) { return std::string(); });
        if (!whole)
            return whole;
        return crashtest::databasesIntact(folders());
    };
    int64_t writes = 0;
    EXPECT_TRUE(crashtest::cutAtEveryWrite(std::get<0>(GetParam()), trial, &writes));
    RecordProperty("writes", static_cast<int>(writes));
}

INSTANTIATE_TEST_SUITE_P(FirstStart, Conversion,
                         testing::Combine(testing::Values(CutMode_E::Kill, CutMode_E::DiskFull, CutMode_E::PowerCut),
                                          testing::Range(0, kParts)),
                         [](const testing::TestParamInfo<std::tuple<CutMode_E, int>>& info) {
                             const CutMode_E mode = std::get<0>(info.param);
                             return std::string(mode == CutMode_E::Kill       ? "Killed"
                                                : mode == CutMode_E::DiskFull ? "DiskFull"
                                                                              : "PowerCut") +
                                    "_Part" + std::to_string(std::get<1>(info.param) + 1);
                         });
} // namespace
