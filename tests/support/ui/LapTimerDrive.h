#pragma once
// A lap timer's storage as the program meets it: a folder of the logger's own files that
// appears under a mount root (the injectable mount list) and goes again, and the user's import
// from it through the real question and chooser. The runs are laps of a synthetic loop, so the
// tests know what the analysis must find.

#include "DlgNewSession.h"
#include "MainFrame.h"
#include "AppClosing.h"
#include "RemovableDrives.h"
#include "SessListDb.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserPathFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv
{
class LapTimerDrive
{
public:
    LapTimerDrive() : m_root(makeTempDir("media") + "/LAPTIMER") {}
    ~LapTimerDrive() { setRemovableDriveRoots(std::nullopt); }
    LapTimerDrive(const LapTimerDrive&) = delete;
    LapTimerDrive& operator=(const LapTimerDrive&) = delete;

    const std::string& root() const { return m_root; }
    const synth::Track& track() const { return m_track; }
    // Arc length where straight k of the loop begins (north, east, south, west).
    double straight(int k) const { return m_track.straightStart(k); }

    // CONFIG: the model and the name the device gives its racer.
    void writeConfig(const std::string& model = "VX-5200RR", const std::string& racer = "Kim")
    {
        devlog::writeDeviceConfig(m_root, model, racer);
    }
    // CONFIG/Device.sys with the model line and, after it, `lines` (each model keeps its
    // versions in lines of its own), UTF-16LE with its mark as the devices write it.
    void writeDeviceSys(const std::string& model, const std::vector<std::string>& lines)
    {
        std::string text = "Device information\r\n" + model + " for identification\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        std::string utf16 = "\xFF\xFE";
        for (char c : text)
        {
            utf16 += c;
            utf16 += '\0';
        }
        std::filesystem::create_directories(m_root + "/CONFIG");
        writeFile(m_root + "/CONFIG/Device.sys", utf16);
    }
    // Any other file of the device, `relative` to its root.
    void writeDeviceFile(const std::string& relative, const testenv::LeBytes& bytes)
    {
        sessionstest::writeDeviceFile(m_root, relative, bytes);
    }
    // A circuit run timed on the one gate its header holds, `gateAt` metres along the loop.
    void addSimpleLapRun(const std::string& base, const std::vector<double>& paces, int32_t start, double gateAt)
    {
        const Beacon_S gate = m_track.gate(0, gateAt);
        const sessionstest::DevGate deviceGate{static_cast<float>(gate.lat), static_cast<float>(gate.lon),
                                               static_cast<float>(gate.heading)};
        devlog::writeRun(circuit(), base, devlog::binLog(devlog::loopSamples(m_track, paces, start)), "");
        sessionstest::writeDeviceFile(circuit(), base + ".DAT",
                                      sessionstest::k5200CircuitHeader("", 1, gate.width, "SMP", deviceGate));
    }
    // A circuit run on a device track whose gate file C_BEACON/SHARED/<name>.BIN holds one
    // start/finish gate `gateAt` metres along the loop.
    void addDeviceTrackRun(const std::string& base, const std::vector<double>& paces, int32_t start,
                           const std::string& trackName, double gateAt)
    {
        addDeviceTrackRun(base, paces, start, trackName, {gateAt}, m_track.gate(0, gateAt).width);
    }
    // The same with the gates `gatesAt` metres along the loop, the first the start/finish, and
    // the gate width `width` in the run's header.
    void addDeviceTrackRun(const std::string& base, const std::vector<double>& paces, int32_t start,
                           const std::string& trackName, const std::vector<double>& gatesAt, int width)
    {
        std::vector<sessionstest::DevGate> deviceGates;
        for (double at : gatesAt)
        {
            const Beacon_S gate = m_track.gate(0, at);
            deviceGates.push_back(
                {static_cast<float>(gate.lat), static_cast<float>(gate.lon), static_cast<float>(gate.heading)});
        }
        devlog::writeRun(circuit(), base, devlog::binLog(devlog::loopSamples(m_track, paces, start)), "");
        sessionstest::writeDeviceFile(circuit(), base + ".DAT",
                                      sessionstest::k5200CircuitHeader(trackName, static_cast<int>(gatesAt.size()), width));
        sessionstest::writeDeviceFile(m_root, "C_BEACON/SHARED/" + trackName + ".BIN",
                                      sessionstest::deviceBeaconFile(0, deviceGates));
    }
    // A drag run: one straight-line run from a standstill, with the header of the device's
    // newest model (slot 0 from `from` to `to`).
    void addDragRun(const std::string& base, int32_t start, int from = 0, int to = 100)
    {
        synth::Motion motion(0.0, 0.0);
        motion.hold(2.0).accel(6.0, 8.0).hold(3.0);
        const std::vector<devlog::Sample_S> samples =
            devlog::deviceSamples(synth::sampleSession(m_track, motion, 5, start));
        devlog::writeRun(m_root + "/SESSION/DRAG", base, devlog::binLog(samples), "");
        sessionstest::writeDeviceFile(m_root + "/SESSION/DRAG", base + ".DAT",
                                      sessionstest::k5200DragHeader(0, 0, {{0, from, to}}));
    }

    // The drive appears under the mount root, or goes.
    void offer(bool present)
    {
        setRemovableDriveRoots(present ? std::vector<CString>{CString(plat::utf8ToWide(m_root + "/"))}
                                       : std::vector<CString>{});
    }

private:
    std::string circuit() const { return m_root + "/SESSION/CIRCUIT"; }

    std::string m_root;
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
};

// The track paths' drive: two runs round the loop whose headers name the device's own track
// BCN01, whose gate file holds a start/finish on the north straight and splits on the east and
// south straights. Read in, both runs are on the user track "*BCN01" with those three gates.
class LoopTrackDrive : public LapTimerDrive
{
public:
    static constexpr int kWidth = 30;

    LoopTrackDrive()
    {
        writeConfig("VX-5200RR", "Kim");
        const std::vector<double> gates{straight(0) + 100, straight(1) + 100, straight(2) + 160};
        addDeviceTrackRun("23051201", {20, 20, 20, 20}, 1683878400, "BCN01", gates, kWidth);
        addDeviceTrackRun("23051202", {18, 18, 18, 18}, 1683882000, "BCN01", gates, kWidth);
        offer(false);
    }

    // The drive appears under the mount root; the question is answered, both runs chosen and
    // stored, and the import has ended.
    void importInto(CMainFrame& frame)
    {
        ASSERT_TRUE(pumpUntil([&] { return frame.deviceWatcher().passesDone() > 0; }, std::chrono::seconds(30)));
        ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        script.interact("Lapmira - VX-5200RR", [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.rowCount(), 2u);
            dlg.clickRow(0, true);
            dlg.clickRow(1, true);
            ASSERT_TRUE(testenv::pressButton(dlg, CDlgNewSession::IDC_SAVE));
        });
        offer(true);
        ASSERT_TRUE(pumpUntil(
            [&] {
                return script.pending() == 0 && frame.deviceImport().lastSessionId() > 0 &&
                       !frame.deviceImport().isImportRunning() && frame.IsEnabled() &&
                       !frame.isTimerRunning(kTimerImport);
            },
            std::chrono::seconds(60)));
    }
};

// A user-path test that starts from a lap timer's drive.
class DrivePathFixture : public UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        setRemovableDriveRoots(std::vector<CString>{});
    }

    // The frame up and its device watcher through its first pass, so a drive offered now is
    // one the user plugs in.
    bool startProgram()
    {
        if (!createFrame())
            return false;
        return pumpUntil([this] { return m_pFrame->deviceWatcher().passesDone() > 0; }, std::chrono::seconds(30));
    }

    // The program ends; the next start takes up the workspace as it then is.
    void endProgram()
    {
        destroyFrame();
        CSessListDb::getInstance()->setCurSession(0);
    }
    void restartStores()
    {
        rerootFrameStores(m_workspace, m_dataFolder);
        g_bAppClosing = false;
    }

    bool importDone()
    {
        return !m_pFrame->deviceImport().isImportRunning() && m_pFrame->IsEnabled() &&
               !m_pFrame->isTimerRunning(kTimerImport);
    }

    // The chooser's step: on the list of `type` (its position in the chooser's type list, -1 the
    // one it opens with), every row is ticked and saved.
    static void chooseAll(ModalScript& script, const std::string& model = "VX-5200RR", int type = -1)
    {
        script.interact("Lapmira - " + model, [type](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            if (type >= 0)
            {
                ASSERT_TRUE(testenv::chooseItem(dlg.typeCombo(), type));
            }
            ASSERT_GT(dlg.rowCount(), 0u);
            for (size_t i = 0; i < dlg.rowCount(); ++i)
                dlg.clickRow(i, true);
            ASSERT_TRUE(testenv::pressButton(dlg, CDlgNewSession::IDC_SAVE));
        });
    }

    // The drive is plugged in; the user says yes to the question and works the chooser with
    // `choose`; returns once the import has ended. The drive is taken out again afterwards.
    void importFromDrive(LapTimerDrive& drive, const std::function<void(ModalScript&)>& choose)
    {
        {
            ModalScript script;
            script.answer("Do you want to read log from GPS?", wxID_YES);
            choose(script);
            drive.offer(true);
            ASSERT_TRUE(pumpUntil(
                [&] {
                    return script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 && importDone();
                },
                std::chrono::seconds(60)));
        }
        drive.offer(false);
        ASSERT_TRUE(pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                              std::chrono::seconds(10)));
    }
};
} // namespace testenv

namespace userpaths
{
// The track path tests name it from here.
using testenv::LoopTrackDrive;
} // namespace userpaths
