#pragma once
// A session on a rounded-rectangle track for the map trace tests: its row and points in a fresh
// workspace, a user track with its gate file in the data folder, the reference beacons and lane
// lines in that folder's local_env.db, and a fake host that answers menus from a queue and runs
// deferred calls when told.

#include "RacingTraceCore.h"

#include "BeaconLines.h"
#include "LocalTrackDb.h"
#include "RefBeaconDb.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"
#include "TrackBoundaryDb.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "NotifyData.h"
#include "Platform/Utf.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <deque>
#include <filesystem>

namespace tracetest
{
struct FakeHost : traceHost_V
{
    void invalidate(bool) override { ++invalidates; }
    int chooseMenu(const std::vector<TraceMenuItem_S>& items, int, int) override
    {
        menus.push_back(items);
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void defer(std::function<void()> fn) override { deferred.push_back(fn); }
    void buttonsChanged() override { ++buttonChanges; }
    void runDeferred()
    {
        auto calls = deferred;
        deferred.clear();
        for (auto& f : calls)
            f();
    }

    int invalidates = 0;
    int buttonChanges = 0;
    std::deque<int> answers;
    std::vector<std::vector<TraceMenuItem_S>> menus;
    std::vector<std::function<void()>> deferred;
};

// Every 332 with its payload.
struct StoredListener
{
    StoredListener() { id = getAppNotifyRegistry().subscribe(&StoredListener::cb, this); }
    ~StoredListener() { getAppNotifyRegistry().unsubscribe(id); }
    static int cb(int, unsigned code, void* data, void* user)
    {
        if (code == NOTIFY_BEACONS_MOVED && data)
            static_cast<StoredListener*>(user)->got.push_back(*static_cast<ReanalyseRequest_S*>(data));
        return 0;
    }
    int id = 0;
    std::vector<ReanalyseRequest_S> got;
};

struct TrackSession
{
    // 200 x 100 m with 30 m corners, one lap and a bit at 20 m/s, 10 Hz.
    synth::Track track{200, 100, 30};
    std::string dataFolder;
    int sessId = 0;
    int trackId = 0;
    std::vector<CString> lines;

    // named: the session belongs to a user track with a gate file holding the start/finish
    // line; otherwise the session has no track at all.
    explicit TrackSession(bool named = true)
    {
        const std::string work = testenv::makeTempDir("trace");
        dataFolder = plat::wideToUtf8(getHxlLib().getDataFolder().GetString());
        testenv::rerootFrameStores(work, dataFolder);
        CRefBeaconDb::getInstance()->reRoot(CString(plat::utf8ToWide(dataFolder)));
        CTrackBoundaryDb::getInstance()->reRoot(CString(plat::utf8ToWide(dataFolder)));
        std::filesystem::create_directories(dataFolder + "/maps/bcns");
        synth::Motion m(0.0, 20.0);
        m.holdOver(track.length() * 1.2);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 10);
        SessList_S row;
        row.nHz = 10;
        row.raceType = 0;
        if (named)
        {
            // The data folder outlives a test: each session gets a track of its own name.
            static int serial = 0;
            CString name;
            name.Format(L"*Ring%d", ++serial);
            LocalTrack_S t;
            t.trackType = 3;
            t.sName = name;
            t.fName = name;
            t.type = L"CT";
            trackId = CLocalTrackDb::getInstance().addTrack(&t);
            row.sName = name;
            lines.push_back(gateLine(0, 50.0));
            CTrackBeaconFiles files(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                                    CTrackMapDb::getInstance(), CSessListDb::getInstance());
            writeGateFile(files.bcnsPathOf(trackId), lines);
        }
        sessId = synth::addSession(row, samples);
        CSessListDb::getInstance()->setCurSession(sessId);
    }
    ~TrackSession() { CSessListDb::getInstance()->setCurSession(0); }

    CString gateLine(int type, double s, int width = 30) const
    {
        const Beacon_S b = track.gate(type, s, width);
        double e[4];
        gateEndPointsSphere(b.lat, b.lon, b.heading, b.width, e);
        return formatGateLine(type, e[0], e[1], e[2], e[3], b.heading);
    }
    // Pixels of the two ends of a gate across the track at arc length s.
    void gatePixels(const CRacingTraceCore& core, double s, int width, int px[4]) const
    {
        const Beacon_S b = track.gate(3, s, width);
        double e[4];
        gateEndPointsSphere(b.lat, b.lon, b.heading, b.width, e);
        core.m_proj.geoToPixel(e[1], e[0], &px[0], &px[1]);
        core.m_proj.geoToPixel(e[3], e[2], &px[2], &px[3]);
    }
    std::vector<CString> fileLines() const
    {
        std::vector<CString> out;
        CTrackBeaconFiles files(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                                CTrackMapDb::getInstance(), CSessListDb::getInstance());
        readTextLines(files.bcnsPathOf(trackId), &out);
        return out;
    }
};

inline void click(CRacingTraceCore& core, int x, int y)
{
    core.mouseDown(x, y);
    core.mouseUp(x, y);
}

// A press at a, moves in steps to b, the release at b.
inline void drag(CRacingTraceCore& core, int ax, int ay, int bx, int by, int steps = 5)
{
    core.mouseDown(ax, ay);
    for (int k = 1; k <= steps; ++k)
        core.mouseMove(ax + (bx - ax) * k / steps, ay + (by - ay) * k / steps);
    core.mouseUp(bx, by);
}
} // namespace tracetest
