#include "SessionCut.h"

#include "BeaconLines.h"
#include "TrackBeaconFiles.h"

#include "ImportedSessionWriter.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

std::vector<CString> loadCutTrackLines(const SessList_S& session, CTrackBeaconFiles& files, int* previewMapId)
{
    std::vector<CString> lines;
    if (previewMapId)
        *previewMapId = 0;
    LocalTrack_S track;
    CString path;
    if (session.mapId > 0)
    {
        if (previewMapId)
            *previewMapId = session.mapId;
        if (!CLocalTrackDb::getInstance().queryTrackByMapId(session.mapId, &track))
            return lines;
        files.prepareTrackBcnsFile(&track, &path);
    }
    else
    {
        // Only user tracks are named with a leading "*".
        if (session.sName.IsEmpty() || session.sName[0] != L'*' ||
            !CLocalTrackDb::getInstance().queryTrackByName(session.sName, &track))
            return lines;
        path = files.bcnsPathOf(track.id);
    }
    readTextLines(path, &lines);
    return lines;
}

int cutSession(const SessList_S& source, int first, int last, const CString& driver, const CString& desc,
               sessionReanalysis_V& analyser, CString* why)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || source.id <= 0 || first < 0 || first > last)
        return 0;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    // Opening a point file makes it: a session without one has nothing to cut.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(plat::wideToUtf8(sessDbPath(workspace, source.id).str()), ec))
        return 0;
    std::vector<WayPoint_S> all;
    {
        CSessDb from(source.id);
        const int count = from.countWayPoints();
        if (last >= count)
            return 0;
        all.resize(static_cast<size_t>(count));
        all.resize(static_cast<size_t>(from.queryAllWayPoints(all.data(), count)));
    }
    // The table may have shrunk since it was counted.
    if (last >= static_cast<int>(all.size()))
        return 0;

    std::vector<WayPoint_S> kept(all.begin() + first, all.begin() + last + 1);
    double maxLat = -9999.0, minLat = 9999.0, maxLon = -9999.0, minLon = 9999.0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        WayPoint_S& p = kept[i];
        p.id = static_cast<int32_t>(i + 1);
        maxLat = std::max(maxLat, p.lat);
        minLat = std::min(minLat, p.lat);
        maxLon = std::max(maxLon, p.lon);
        minLon = std::min(minLon, p.lon);
    }
    SessList_S row = source;
    row.id = 0;
    row.startTime = kept.front().time;
    row.centerLat = (maxLat + minLat) / 2;
    row.centerLon = (maxLon + minLon) / 2;
    row.driver = driver;
    row.desc = desc;

    // The new session is made as an import makes one: its row marked unfinished until its points
    // and analysis are in, so whatever stops it leaves no half session, and a failure removes only
    // the files it made.
    CImportedSessionWriter writer(*sessions, getDeviceModelName(source.devModel), kNewSessionCut);
    const int newId = writer.store(row, kept, maxLat, minLat, maxLon, minLon, 0);
    if (newId > 0)
    {
        // The source's analysis carries what the user set on its laps; the re-analysis rewrites the
        // rest. Without an analysis file there is nothing to copy.
        const CString sana = sanaDbPath(workspace, source.id);
        const bool copied = !std::filesystem::exists(plat::wideToUtf8(sana.str()), ec) ||
                            copyDatabaseFile(sana, sanaDbPath(workspace, newId));
        if (!copied)
            writer.failSession(newId, row, SQLITE_IOERR, 0);
        else if (writer.finish(newId, analyser.analyseImportedSession(newId)))
            return newId;
    }
    if (why)
        *why = writeFailureWhy(writer.failure());
    return 0;
}
