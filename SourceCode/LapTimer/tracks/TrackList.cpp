#include "TrackList.h"

#include "LangString.h"
#include "LocalTrackDb.h"
#include "TrackMapDb.h"

namespace
{
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

void appendUserTracks(const LocalTrack_S* rows, int count, bool keepMapId, std::vector<TrackListEntry_S>* list)
{
    for (int i = 0; i < count; ++i)
    {
        TrackListEntry_S entry;
        entry.localId = rows[i].id;
        entry.mapId = keepMapId ? rows[i].mapId : 0;
        entry.sName = rows[i].sName;
        entry.name = rows[i].fName;
        list->push_back(entry);
    }
}
}

CString trackListTypeText(const TrackListEntry_S& entry)
{
    if (!entry.official)
        return lang(987);
    if (entry.online)
        return lang(988);
    return lang(988) + L" (" + lang(992) + L")";
}

std::vector<TrackListEntry_S> buildTrackList(CTrackMapDb& catalogue, CLocalTrackDb& tracks,
                                             const SessionBox_S& box, uint16_t language)
{
    std::vector<TrackListEntry_S> list;
    double query[4];
    box.toQueryBox(query);

    std::vector<TrackMap_S> maps(CTrackMapDb::kBoxCandidates);
    const int mapCount = catalogue.queryTrackMapsNearBox(query[0], query[1], query[2], query[3], maps.data(), false);
    for (int i = 0; i < mapCount; ++i)
    {
        TrackListEntry_S entry;
        entry.official = true;
        entry.mapId = maps[i].mapId;
        entry.online = maps[i].status == 1;
        entry.sName = maps[i].sName;
        entry.name = catalogue.getTrackDisplayName(maps[i].mapId, language);
        list.push_back(entry);
    }

    std::vector<LocalTrack_S> nearest(CLocalTrackDb::kNearestRows);
    appendUserTracks(nearest.data(), tracks.queryNearestUserTracks(query, nearest.data()), true, &list);
    std::vector<LocalTrack_S> positioned(CLocalTrackDb::kPositionRows);
    appendUserTracks(positioned.data(), tracks.queryUserTracksWithPosition(query, positioned.data()), true, &list);
    std::vector<LocalTrack_S> unplaced(CLocalTrackDb::kNoPositionRows);
    appendUserTracks(unplaced.data(), tracks.queryUserTracksWithoutPosition(unplaced.data()), false, &list);
    return list;
}
