#include "NearestTrack.h"

#include "DebugLog.h"
#include "LocalTrackDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackMapDb.h"

#include <vector>

namespace
{
// The session's set-up could not reach its row. The import finishes the row next in the same
// list, so a list that refuses writes stops the session there; one lost alone leaves the row as
// the device gave it, and the log says which.
void logRowNotWritten(const wchar_t* where, int sessId)
{
    CString line;
    line.Format(L"[%s] row of session %d not written\n", where, sessId);
    writeDebugLog(line);
}

enum OfficialStep_E
{
    KEPT,
    FOUND,
    NOT_FOUND,
    NO_ROW,
};

OfficialStep_E officialStep(int sessId)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || sessId <= 0)
        return NO_ROW;
    SessList_S row;
    sessions->querySessionById(sessId, &row);
    if (row.id != sessId)
        return NO_ROW;
    CTrackMapDb& catalogue = CTrackMapDb::getInstance();
    TrackMap_S track;
    if (row.mapId > 0 && catalogue.queryTrackMapById(row.mapId, &track, true))
        return KEPT;
    const bool found = catalogue.findNearestTrackMap(row.centerLat, row.centerLon, &track, true);
    row.mapId = found ? track.mapId : 0;
    row.sName = found ? track.sName : CString();
    // A track the row does not name is none: the session is not analysed against it.
    if (!sessions->updateSession(&row))
    {
        logRowNotWritten(L"CNearestTrack", sessId);
        return NO_ROW;
    }
    return found ? FOUND : NOT_FOUND;
}
} // namespace

bool CNearestTrack::assignNearestOfficialTrack(int sessId)
{
    return officialStep(sessId) == FOUND;
}

CNearestTrack::Result_E CNearestTrack::assignNearestTrack(int sessId)
{
    const OfficialStep_E official = officialStep(sessId);
    if (official == KEPT || official == FOUND)
        return NEAREST_OFFICIAL;
    if (official == NO_ROW)
        return NEAREST_NONE;

    CSessListDb* sessions = CSessListDb::getInstance();
    SessList_S row;
    sessions->querySessionById(sessId, &row);
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;
    CSessDb(sessId).getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    const double box[4] = {minLat, minLon, maxLat, maxLon};
    std::vector<LocalTrack_S> near(CLocalTrackDb::kNearestRows);
    if (CLocalTrackDb::getInstance().queryNearestUserTracks(box, near.data()) < 1)
        return NEAREST_NONE;
    row.mapId = 0;
    row.sName = near[0].fName;
    if (!sessions->updateSession(&row))
    {
        logRowNotWritten(L"CNearestTrack", sessId);
        return NEAREST_NONE;
    }
    return NEAREST_USER;
}
