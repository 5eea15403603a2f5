#pragma once
// The user track manager's list for one session: the catalogue tracks near the session, the
// user tracks near it, every other user track with a position, and the user tracks without
// one, in that order. Every row the four queries return is listed; none is dropped.

#include "SessionBox.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <vector>

class CLocalTrackDb;
struct LocalTrack_S;
class CTrackMapDb;

struct TrackListEntry_S
{
    bool official = false;
    int localId = 0; // the LocalTracks id; 0 for catalogue rows
    int mapId = 0;   // 0 for a user track made from scratch and for those without a position
    bool online = true;
    CString sName;
    CString name; // catalogue: the display name; user track: its fName
};

// The user tracks both the manager and the selector offer, in their order: those near the box
// (nearest first), every other one with a position, and those without one (`placed` false).
// Each query gets a buffer as large as it can fill, so no row is dropped.
void forEachListedUserTrack(CLocalTrackDb& tracks, const double box[4],
                            const std::function<void(const LocalTrack_S& track, bool placed)>& visit);

// "Official Track", "Official Track (History)" or "User track" in the display language.
CString trackListTypeText(const TrackListEntry_S& entry);

std::vector<TrackListEntry_S> buildTrackList(CTrackMapDb& catalogue, CLocalTrackDb& tracks,
                                             const SessionBox_S& box, uint16_t language);
