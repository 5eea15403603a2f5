#pragma once
// The user beacon files in <data folder>/TrackMap/MyBeacon: text files of timing gates and point
// lists, UTF-16LE with a byte-order mark, every line ended by CR LF.

#include "Platform/mfc/CString.h"

// The user beacon folder, made when missing (one level below TrackMap).
CString userBeaconFolder();
// Writes TempBeacon.bcn from the project manager's lap points; false when it cannot be made.
bool writeTempBeaconFile();
