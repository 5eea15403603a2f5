#pragma once
// A lap timer's storage for the track paths: two runs round the synthetic loop whose headers
// name the device's own track BCN01, and that track's beacon file with a start/finish on the
// north straight and splits on the east and south straights. Offered as a mounted drive, the
// program reads both runs onto the user track "*BCN01" with those three gates.

#include "MainFrame.h"

#include "DlgNewSession.h"
#include "RemovableDrives.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace userpaths
{
class LoopTrackDrive
{
public:
    static constexpr int kWidth = 30;

    LoopTrackDrive() : m_root(testenv::makeTempDir("media") + "/LAPTIMER")
    {
        using namespace sessionstest;
        devlog::writeDeviceConfig(m_root, "VX-5200RR", "Kim");
        std::vector<DevGate> gates;
        for (double at : {straight(0) + 100, straight(1) + 100, straight(2) + 160})
        {
            const Beacon_S g = m_track.gate(0, at);
            gates.push_back(
                {static_cast<float>(g.lat), static_cast<float>(g.lon), static_cast<float>(g.heading)});
        }
        writeDeviceFile(m_root, "C_BEACON/SHARED/BCN01.BIN", deviceBeaconFile(0, gates));
        const std::string circuit = m_root + "/SESSION/CIRCUIT";
        devlog::writeRun(circuit, "23051201",
                         devlog::binLog(devlog::loopSamples(m_track, {20, 20, 20, 20}, 1683878400)), "");
        writeDeviceFile(circuit, "23051201.DAT", k5200CircuitHeader("BCN01", 3, kWidth));
        devlog::writeRun(circuit, "23051202",
                         devlog::binLog(devlog::loopSamples(m_track, {18, 18, 18, 18}, 1683882000)), "");
        writeDeviceFile(circuit, "23051202.DAT", k5200CircuitHeader("BCN01", 3, kWidth));
        setRemovableDriveRoots(std::vector<CString>{});
    }
    ~LoopTrackDrive() { setRemovableDriveRoots(std::nullopt); }
    LoopTrackDrive(const LoopTrackDrive&) = delete;
    LoopTrackDrive& operator=(const LoopTrackDrive&) = delete;

    const synth::Track& track() const { return m_track; }
    // Arc length where straight k begins (north, east, south, west).
    double straight(int k) const { return m_track.straightStart(k); }

    // The drive appears under the mount root; the question is answered, both runs chosen and
    // stored, and the import has ended.
    void importInto(CMainFrame& frame)
    {
        ASSERT_TRUE(testenv::pumpUntil([&] { return frame.deviceWatcher().passesDone() > 0; },
                                       std::chrono::seconds(30)));
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        script.interact("Lapmira - VX-5200RR", [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.rowCount(), 2u);
            dlg.clickRow(0, true);
            dlg.clickRow(1, true);
            dlg.clickSave();
        });
        setRemovableDriveRoots(std::vector<CString>{CString(plat::utf8ToWide(m_root + "/"))});
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                return script.pending() == 0 && frame.deviceImport().lastSessionId() > 0 &&
                       !frame.deviceImport().isImportRunning() && frame.IsEnabled() &&
                       !frame.isTimerRunning(kTimerImport);
            },
            std::chrono::seconds(60)));
    }

private:
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    std::string m_root;
};
} // namespace userpaths
