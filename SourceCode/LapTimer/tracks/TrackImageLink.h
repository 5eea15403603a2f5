#pragma once
// "Set track image" of the beacon page: the catalogue maps near a session (listed ones first,
// then those taken offline), and linking the session's local user track to the chosen one.

#include "SessList.h"
#include "TrackMap.h"

#include <vector>

// The catalogue maps whose box lies near the session's stored boundary (kept for it when missing).
std::vector<TrackMap_S> nearbyTrackMaps(int sessId);

// The chooser's answer for the session's local track (found by the session's track name):
// a mapId above 0 that is among `offered` links it (mapId and box), 0 unlinks it; each sends 323.
// Anything else, or no such local track, changes nothing. True when the track was changed.
bool applyTrackImageChoice(const SessList_S& session, const std::vector<TrackMap_S>& offered, int chosenMapId,
                           int notifySender);
