#pragma once
// The old track packages (".lqz"): a zip of the tracks' own project folders with "user.txt",
// three lines per track (folder name, owner's user name, owner's device name), entry names with
// backslashes as the format has them.

#include "Platform/mfc/CString.h"

#include <vector>

class CSportTrack;
class CSportUser;
class hxlLine_C;

// keys: the line objects the tracks are registered by; keys without a track are skipped. False
// when the archive could not be written whole (no work folder, it cannot be created, or an entry
// or its close failed), with the errno the failure met in *err when asked (0 when the system
// gave none).
bool exportTrackPackage(const CString& zipPath, const std::vector<const hxlLine_C*>& keys, int* err = nullptr);
// Brings the track folders of an unpacked package into the sport database as TrackFile_<n>,
// each the track of the user user.txt names for it (the default user without one), and appends
// the tracks made to out.
void importTrackPackage(std::vector<CSportTrack*>& out, const CString& folder, void (*progress)(int, void*),
                        void* data, CSportUser* defaultUser, int racingType);
// Unpacks the package into a temporary folder (entries leading outside it are refused), makes
// the users it names that do not exist yet, imports it and removes the temporary folder. False
// when the archive does not open.
bool importTrackPackageFile(std::vector<CSportTrack*>& out, const CString& zipFile, CSportUser* defaultUser,
                            int racingType);
