#pragma once
// The gates of a rally stage timed on a lap timer: the device keeps them in a beacon list on
// its storage, named by the session's header file. The import copies them into a rally beacon
// file of the data folder's RallyBeacon folder, named after the local time of writing
// ("20240131_142501_007.bcn"), and gives the session that name; the track assignment reads the
// gates back from there.
//
// The file is UTF-16LE with a byte-order mark and CR LF line ends; per gate a kind line (0
// start/finish or 1 start for the first gate, 2 finish for the last of an open stage, 3 split)
// and the gate's two end points, "%.15f, %.15f, %.15f, %.15f", 50 m apart.
//
// Runs on the import thread.

#include "ImportContext.h"

#include "Platform/mfc/CString.h"

#include <chrono>
#include <functional>

class CRallyBeacons
{
public:
    static constexpr int kGateWidth = 50;
    using Clock_F = std::function<std::chrono::system_clock::time_point()>;

    // `dataFolder` is the program's data folder, without a trailing separator.
    CRallyBeacons(const ImportContext& context, const CString& dataFolder);
    // Tests set the time the file names come from.
    void setClock(Clock_F clock) { m_clock = std::move(clock); }

    // The beacon list is read from the device root the import started with; a list that is
    // missing there (or a WiFi import without a root) gives a file without gates, and the
    // session is named after it all the same.
    void saveRallyBeacons(int sessId, const CString& headerPath);

    // "%d%02d%02d_%02d%02d%02d_%03d" of the local time.
    static CString fileNameOf(std::chrono::system_clock::time_point when);

private:
    const ImportContext& m_context;
    CString m_strDataFolder;
    Clock_F m_clock;
};
