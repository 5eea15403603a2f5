/*
 * Merges catalogue and user tracks into one list for a session's box and gives the type label of
 * an entry. buildTrackList takes the catalogue rows first, then lets forEachListedUserTrack hand
 * it the user rows one by one. That walk is separate so that another list can show the same user
 * tracks in the same order.
 */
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
} // namespace

void forEachListedUserTrack(CLocalTrackDb& tracks, const double box[4],
                            const std::function<void(const LocalTrack_S& track, bool placed)>& visit)
{
    // One buffer serves all three queries, and each overwrites the rows before it, so a visitor
    // must copy what it wants to keep.
    std::vector<LocalTrack_S> rows(CLocalTrackDb::kPositionRows);
    int count = tracks.queryNearestUserTracks(box, rows.data());
    for (int i = 0; i < count; ++i)
        visit(rows[i], true);
    count = tracks.queryUserTracksWithPosition(box, rows.data());
    for (int i = 0; i < count; ++i)
        visit(rows[i], true);
    count = tracks.queryUserTracksWithoutPosition(rows.data());
    for (int i = 0; i < count; ++i)
        visit(rows[i], false);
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
    const int mapCount =
        catalogue.queryTrackMapsNearBox(query[0], query[1], query[2], query[3], maps.data(), false);
    for (int i = 0; i < mapCount; ++i)
    {
        TrackListEntry_S entry;
        entry.official = true;
        entry.mapId = maps[i].mapId;
        // Status 1 alone counts as online; with another status trackListTypeText adds the
        // bracketed text.
        entry.online = maps[i].status == 1;
        entry.sName = maps[i].sName;
        entry.name = catalogue.getTrackDisplayName(maps[i].mapId, language);
        list.push_back(entry);
    }

    forEachListedUserTrack(tracks, query, [&list](const LocalTrack_S& track, bool placed) {
        TrackListEntry_S entry;
        entry.localId = track.id;
        // A track without a position is listed with mapId 0 whatever its row holds. `official`
        // stays false, which alone decides its label.
        entry.mapId = placed ? track.mapId : 0;
        entry.sName = track.sName;
        entry.name = track.fName;
        list.push_back(entry);
    });
    return list;
}
