#pragma once
// A continuous range of a stored session's points saved as a new session: a copy of the row
// under a new id with the start and centre of the range, the range renumbered from 1 in a point
// file of its own, then a copy of the analysis file and a full re-analysis. The new session is
// whole or absent (CImportedSessionWriter): a failure or a kill leaves no part of it. The source
// session is never changed, neither in the store nor in the record handed in.

#include "SessList.h"
#include "SessionReanalysis.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CTrackBeaconFiles;

// The gate lines the cut preview shows for a session: those of the local track with the
// session's mapId (its .bcns built from the catalogue first when missing), or, for a user track
// named with a leading "*", of the local track with that full name. A name without the "*"
// loads nothing. previewMapId gets the mapId the track picture is looked up by (0 for none).
std::vector<CString> loadCutTrackLines(const SessList_S& session, CTrackBeaconFiles& files,
                                       int* previewMapId);

// Saves points first to last (0-based indexes into the session's points in id order, both
// kept) as a new session with the driver and note given. Refused (0, nothing written) unless
// 0 <= first <= last < the session's point count. Returns the new session's id, 0 when refused
// or when the new session could not be written (whatever was made of it is removed again; `why`,
// when given, then gets the cause in the user's words).
int cutSession(const SessList_S& source, int first, int last, const CString& driver, const CString& desc,
               sessionReanalysis_V& analyser, CString* why = nullptr);
