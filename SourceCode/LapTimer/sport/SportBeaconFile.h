#pragma once
// The user beacon files in <data folder>/TrackMap/MyBeacon: text files of timing gates and point
// lists, UTF-16LE with a byte-order mark, every line ended by CR LF.

#include "Platform/mfc/CString.h"

// The user beacon folder, made when missing (one level below TrackMap).
CString userBeaconFolder();
// Writes TempBeacon.bcn from the project manager's lap points; false when it cannot be made.
bool writeTempBeaconFile();

// A name file beside a user beacon file (same path, ".txt" for ".bcn"): "name", the track's
// name, "trackMapName" and, when known, the track-map name.
bool writeBeaconNameFile(const CString& path, const CString& name, const CString* trackMapName);
// Accepted only when its first line is exactly "name"; the track-map name is read only when
// line 3 is exactly "trackMapName" (empty otherwise).
bool readBeaconNameFile(const CString& path, CString& name, CString& trackMapName);
