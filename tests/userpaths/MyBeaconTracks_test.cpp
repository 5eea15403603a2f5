// The user's own MyBeacon tracks: a name file and a beacon file in TrackMap/MyBeacon of the data
// folder, there before the program starts. The start makes each a user track with its gate file;
// a run read from a lap timer on that track, whose header names no track, finds it by position,
// is timed on its gates (the track made again with their headings) and shows them on page 4.

#include "MainFrame.h"

#include "BeaconLines.h"
#include "DlgBeacon.h"
#include "DlgStatusBar.h"
#include "GeoCalc.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const wchar_t kTrackName[] = L"*Club Loop";

// UTF-16LE with its byte-order mark, as the program writes the name files.
std::string utf16(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (char c : text)
    {
        out += c;
        out += '\0';
    }
    return out;
}

std::string fixed(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10f", value);
    return buf;
}

struct Gate_S
{
    int type;
    double ends[4]; // lat1, lon1, lat2, lon2
};

class MyBeaconTracksPath : public testenv::DrivePathFixture
{
protected:
    void SetUp() override
    {
        DrivePathFixture::SetUp();
        // The start/finish on the north straight, a split on the south one; 30 m wide.
        for (const auto& [type, at] : {std::pair{0, m_drive.straight(0) + 100}, std::pair{3, m_drive.straight(2) + 160}})
        {
            const Beacon_S centre = m_drive.track().gate(0, at);
            Gate_S gate{type, {}};
            gateEndPointsSphere(centre.lat, centre.lon, centre.heading, centre.width, gate.ends);
            m_gates.push_back(gate);
        }
        // One run round the loop; its header names no track and holds no gate.
        m_drive.writeConfig("VX-5200RR", "Kim");
        devlog::writeRun(m_drive.root() + "/SESSION/CIRCUIT", "23051201",
                         devlog::binLog(devlog::loopSamples(m_drive.track(), {20, 20, 20, 20}, 1683878400)), "");
        m_drive.writeDeviceFile("SESSION/CIRCUIT/23051201.DAT", sessionstest::k5200CircuitHeader("", 0, 30));
    }
    // What the user keeps in the data folder: the name file and its beacon file.
    void writeMyBeaconFiles() const
    {
        const std::string folder = m_dataFolder + "/TrackMap/MyBeacon";
        std::filesystem::create_directories(folder);
        testenv::writeFile(folder + "/20230510_120000.txt",
                           utf16("name\r\n" + plat::wideToUtf8(kTrackName) + "\r\ntrackMapName\r\n"));
        std::string bcn;
        for (const Gate_S& g : m_gates)
            bcn += std::to_string(g.type) + ", 1\r\n" + fixed(g.ends[0]) + ", " + fixed(g.ends[1]) + ", " +
                   fixed(g.ends[2]) + ", " + fixed(g.ends[3]) + "\r\n";
        testenv::writeFile(folder + "/20230510_120000.bcn", bcn);
    }

    // The track of that name and its gate file, as stored now.
    static bool storedTrack(LocalTrack_S* track) { return CLocalTrackDb::getInstance().queryTrackByName(kTrackName, track); }
    // The gates of the track's gate file, and how many values each line holds.
    std::vector<GateLine_S> gateFile(int trackId, std::vector<int>* values = nullptr) const
    {
        std::vector<CString> lines;
        readTextLines(CTrackBeaconFiles(CString(plat::utf8ToWide(m_dataFolder)), CLocalTrackDb::getInstance(),
                                        CTrackMapDb::getInstance(), CSessListDb::getInstance())
                          .bcnsPathOf(trackId),
                      &lines);
        std::vector<GateLine_S> gates;
        for (const CString& line : lines)
        {
            GateLine_S g;
            const int n = parseGateLine(line, &g);
            if (values)
                values->push_back(n);
            gates.push_back(g);
        }
        return gates;
    }
    // Each of the user's gates, in its order, at the same two ends.
    void expectTheUsersGates(const std::vector<GateLine_S>& gates, const char* where) const
    {
        ASSERT_EQ(gates.size(), m_gates.size()) << where;
        for (size_t i = 0; i < gates.size(); ++i)
        {
            EXPECT_EQ(gates[i].type, m_gates[i].type) << where << " " << i;
            const double got[4] = {gates[i].lat1, gates[i].lon1, gates[i].lat2, gates[i].lon2};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], m_gates[i].ends[k], 1e-9) << where << " " << i << " " << k;
        }
    }

    testenv::LapTimerDrive m_drive;
    std::vector<Gate_S> m_gates;
};
} // namespace

TEST_F(MyBeaconTracksPath, TheUsersMyBeaconTrackIsStoredAtStartAndTimesARunReadOnIt)
{
    writeMyBeaconFiles();
    ASSERT_TRUE(startProgram());

    // After the start: a user track of that name, its gate file holding the user's two gates.
    LocalTrack_S track;
    ASSERT_TRUE(storedTrack(&track)) << "the MyBeacon track is not in the local track store";
    EXPECT_EQ(track.trackType, TRACK_USER);
    EXPECT_EQ(track.type, CString(L"CT"));
    expectTheUsersGates(gateFile(track.id), "gate file after the start");

    // A run on that track read from the lap timer the user plugs in.
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    if (HasFatalFailure())
        return;
    CSessListDb* db = CSessListDb::getInstance();
    const int sessId = m_pFrame->deviceImport().lastSessionId();
    SessList_S row;
    db->querySessionById(sessId, &row);
    EXPECT_EQ(row.sName, CString(kTrackName));
    EXPECT_GE(row.laps, 3);
    CSessAnaDb analysis(sessId, sessId);
    Beacon_S analysed[4] = {};
    EXPECT_EQ(analysis.queryBeacons(analysed, 4), 2) << "the run was not timed on the track's gates";
    // The track now carries the headings its run gave: the same gates, six values a line.
    ASSERT_TRUE(storedTrack(&track));
    std::vector<int> values;
    expectTheUsersGates(gateFile(track.id, &values), "gate file after the run");
    EXPECT_EQ(values, std::vector<int>(m_gates.size(), 6));

    // Page 4 from the status panel's button shows the two gates on the session's trace.
    ASSERT_NE(db->getCurSession(), nullptr);
    EXPECT_EQ(db->getCurSession()->id, sessId);
    auto* status = dynamic_cast<CDlgStatusBar*>(m_pFrame->lapMainPage().statusPanel());
    ASSERT_NE(status, nullptr);
    testenv::usertrack::toggle(status->pageButton(CDlgStatusBar::kBtnBeacon));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageBeacon; }));
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testenv::pumpUntil([&] {
        page->trace()->Refresh();
        page->trace()->Update();
        return page->trace()->core().gates().size() == m_gates.size();
    })) << "page 4 does not show the track's gates";
    std::vector<GateLine_S> shown;
    for (const TraceGate_S& g : page->trace()->core().gates())
    {
        GateLine_S line;
        line.type = g.type;
        line.lat1 = g.lat1;
        line.lon1 = g.lon1;
        line.lat2 = g.lat2;
        line.lon2 = g.lon2;
        shown.push_back(line);
    }
    expectTheUsersGates(shown, "page 4");
}
