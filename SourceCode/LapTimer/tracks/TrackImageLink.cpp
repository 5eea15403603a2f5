/*
 * Collects the catalogue maps near a session and links the session's local track to one of them or
 * unlinks it. A choice is looked up in the list the caller passes back, so the box it needs comes
 * from there without another catalogue query. Listeners are told only when the track store reports
 * a change.
 */
#include "TrackImageLink.h"

#include "LocalTrackDb.h"
#include "SessDb.h"
#include "SessionBox.h"
#include "TrackMapDb.h"
#include "hxlNotifyRegistry.h"

std::vector<TrackMap_S> nearbyTrackMaps(int sessId)
{
    std::vector<TrackMap_S> maps;
    if (sessId <= 0)
        return maps;
    CSessDb points(sessId);
    double box[4];
    ensureSessionBoundary(points).toQueryBox(box);
    std::vector<TrackMap_S> found(CTrackMapDb::kBoxCandidates);
    CTrackMapDb& catalogue = CTrackMapDb::getInstance();
    int n = catalogue.queryTrackMapsNearBox(box[0], box[1], box[2], box[3], found.data(), true);
    // A count of 0 or below appends nothing. Only the first n entries belong to this query, and
    // they are copied out before the next one reuses the buffer.
    maps.insert(maps.end(), found.begin(), found.begin() + (n > 0 ? n : 0));
    n = catalogue.queryOfflineTrackMapsNearBox(box[0], box[1], box[2], box[3], found.data());
    maps.insert(maps.end(), found.begin(), found.begin() + (n > 0 ? n : 0));
    return maps;
}

bool applyTrackImageChoice(const SessList_S& session, const std::vector<TrackMap_S>& offered, int chosenMapId,
                           int notifySender)
{
    if (chosenMapId < 0)
        return false;
    LocalTrack_S track;
    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    if (!tracks.queryTrackByName(session.sName, &track))
        return false;
    bool changed = false;
    if (chosenMapId == 0)
        changed = tracks.detachFromCatalogue(track.id);
    else
    {
        // An id that is not in the list leaves `changed` false.
        for (const TrackMap_S& map : offered)
        {
            if (map.mapId == chosenMapId)
            {
                changed = tracks.attachToCatalogue(track.id, map.mapId, map.maxLat, map.minLat, map.maxLon,
                                                   map.minLon);
                break;
            }
        }
    }
    if (changed)
        getAppNotifyRegistry().broadcast(notifySender, NOTIFY_SESSION_REANALYSED, nullptr);
    return changed;
}
