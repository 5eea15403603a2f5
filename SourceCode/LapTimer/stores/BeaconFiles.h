#pragma once
// A track's timing gates in files: the catalogue's binary gate file (.bcnx), read into a table
// of Beacon_S, and the text files written from it: the gate lines of a local track (.bcns), the
// short gate file of a track folder (.bcn, with its .bak copy) and the track description.

#include "Beacon.h"
#include "TrackMap.h"

#include "Platform/mfc/CString.h"

// Most gates a track has; readers fill caller tables of this many records.
constexpr int kMaxBeacons = 128;

// Reads a binary gate file into `table`: the start (or start/finish) gate first, the splits in
// file order, for a start with a separate finish the finish last. Returns how many records are
// meaningful: the header's count, but never more than the table holds nor more entries than the
// file holds; 0 when the file cannot be read or holds no entry.
int readBcnFile(const CString& path, Beacon_S table[kMaxBeacons]);

// The line a gate takes in a .bcns file, without its line end: type, the two gate ends (at
// heading + 90 and heading - 90 degrees, half the width away) and the heading.
CString makeBcnsLine(const Beacon_S& beacon);

// Writes the gate lines of `srcPath` to `dstPath` (which must name a .bcns file after its first
// character). Nothing is written, and no file made, when the source yields no gates.
void convertBcnToBcns(const CString& srcPath, const CString& dstPath);
// The .bcns text convertBcnToBcns writes; empty when the file holds no gates.
CString bcnsTextOfBcn(const CString& srcPath);

// The text of the track folder's gate file (and of its .bak copy) from `srcPath`; empty when the
// file holds no gates.
CString textBcnOfBcn(const CString& srcPath);

// The text of the description file of one catalogue row: its box as the catalogue stores it and
// its display name (English, with the track's local name in brackets when the catalogue has one).
CString trackDescriptionText(const TrackMap_S& row);
