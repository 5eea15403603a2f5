#pragma once
// A fresh workspace and data folder with every store the session import touches pointed at
// them: the session list, the official catalogue (a few tracks), the local tracks and the lane
// lines. Helpers build sessions with points, straight paths and gate lines.

#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackBoundaryDb.h"
#include "TrackMapDb.h"

#include "LapTimer/stores/CatalogueFixture.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/KilledProgram.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sessionstest
{
inline CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

inline std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// A way point at (lat, lon), numbered id, `t` seconds after the start.
inline WayPoint_S point(int id, double lat, double lon, int t = 0)
{
    WayPoint_S w{};
    w.id = id;
    w.rcr[0] = 'T';
    w.time = 1700000000 + t;
    w.lat = lat;
    w.lon = lon;
    return w;
}

// A path due north along lon from lat0 to lat1 in `n` points.
inline std::vector<WayPoint_S> northPath(double lat0, double lat1, double lon, int n)
{
    std::vector<WayPoint_S> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back(point(i + 1, lat0 + (lat1 - lat0) * i / (n - 1), lon, i));
    return pts;
}

// A gate line across lon (east-west, 0.001 degree wide) at lat, in the older five-value form.
inline CString gateAcross(int type, double lat, double lon)
{
    CString line;
    line.Format(L"%d, %.10f, %.10f, %.10f, %.10f", type, lat, lon - 0.0005, lat, lon + 0.0005);
    return line;
}

// The catalogue's binary gate file: one start/finish gate across (lat, lon) heading north.
inline void writeBcnx(const std::string& path, double lat, double lon)
{
    testenv::LeBytes b(180);
    b.put<int32_t>(176, 1);
    b.put<int32_t>(180, 0).put<double>(180 + 36, lat).put<double>(180 + 44, lon).put<float>(180 + 52, 0.0f);
    b.put<int32_t>(180 + 56, 20);
    b.resize(180 + 64);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    b.writeTo(path);
}

// The bytes of a text file as the gate writers write it.
inline std::string utf16File(const std::wstring& text)
{
    std::string out = "\xFF\xFE";
    for (wchar_t c : text)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

// Runs `work` in a child process that the kernel ends at its first write after it opened a file
// in `folder` (an existing folder), as a kill there ends the program. The signal that ended it in
// *signal (0 when it ran to its end); a failure when the kernel refused the watch.
inline testing::AssertionResult runKilledAtFirstWriteIn(const std::string& folder,
                                                        const std::function<void()>& work, int* signal)
{
    testenv::CWriteCut cut(folder, 0);
    std::string why;
    if (!cut.ready(&why))
        return testing::AssertionFailure() << why;
    int go[2];
    if (pipe(go) != 0)
        return testing::AssertionFailure() << "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return testing::AssertionFailure() << "no child";
    if (child == 0)
    {
        // Nothing before the watch is armed on this process.
        char byte = 0;
        close(go[1]);
        if (read(go[0], &byte, 1) != 1)
            _exit(2);
        work();
        _exit(0);
    }
    close(go[0]);
    cut.arm(child);
    (void)!write(go[1], "g", 1);
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return testing::AssertionSuccess();
}

class SessionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_workspace));
        CSessListDb::getInstance()->initPath();
        m_data = testenv::makeTempDir("data");
        testcat::writeCatalogue(m_data, testcat::tenTracks());
        CTrackMapDb::getInstance().rootAt(wide(m_data));
        CLocalTrackDb::getInstance().rootAt(wide(m_data));
        CTrackBoundaryDb::getInstance()->reRoot(wide(m_data));
    }
    void TearDown() override { CSessListDb::getInstance()->setCurSession(0); }

    static CSessListDb* sessions() { return CSessListDb::getInstance(); }
    static CLocalTrackDb& tracks() { return CLocalTrackDb::getInstance(); }
    CString data() const { return wide(m_data); }
    std::string sessionsDir() const { return m_workspace + "/sessions"; }
    std::string bcnsFile(int id) const { return m_data + "/maps/bcns/" + std::to_string(id) + ".bcns"; }

    SessList_S row(int id)
    {
        SessList_S s;
        sessions()->querySessionById(id, &s);
        return s;
    }

    // A stored session with these points.
    int addSession(SessList_S s, const std::vector<WayPoint_S>& pts)
    {
        s.dragType = -1;
        s.nHz = 10;
        const int id = sessions()->insertSession(s);
        if (!pts.empty())
            CSessDb(id, L"").insertWayPoints(pts.data(), static_cast<int>(pts.size()));
        return id;
    }

    // A local track with these gate lines (CR LF each).
    int addTrack(LocalTrack_S t, const std::vector<CString>& lines)
    {
        const int id = tracks().addTrack(&t);
        std::filesystem::create_directories(m_data + "/maps/bcns");
        std::wstring text;
        for (const CString& l : lines)
            text += l.str() + L"\r\n";
        testenv::writeFile(bcnsFile(id), utf16File(text));
        return id;
    }

    int countSessions() { return sessions()->countAllSessions(); }
    int countUserTracks() { return tracks().countUserTracks(); }

    std::string m_workspace;
    std::string m_data;
};
} // namespace sessionstest
