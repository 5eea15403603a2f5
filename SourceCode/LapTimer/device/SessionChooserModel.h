#pragma once
// What the session chooser and the lap-timer file chooser list, apart from their windows: the
// runs of a lap timer's session folder, the sessions of an unpacked session package from their
// summary files, and the files of a WiFi download; the run label of a device log; the copies
// into the workspace's read-log folder.

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

struct ChooserRow_S
{
    CString label;
    CString racer;
    CString note;
    CString source; // the log file (device storage, downloads); empty for a package session
};

// "2023-05-12 Run01" for a base name whose leading digits read as a number of at least 1
// (characters 0-1 the year in 2000, 2-3 the month, 4-5 the day, the rest the run); any other
// name stays as it is.
CString deviceRunLabel(const CString& baseName);

// The folder of a race type (0-3 circuit, 4 drag, 5 data log, 6 roadbook) below a device's
// SESSION folder; the data logger (device type 3) keeps every type in GPSLOG. Empty for a type
// without one. The folder's case on the device does not matter.
CString deviceTypeFolder(const CString& sessionFolder, int type, int deviceType);
// The .BIN files directly in a folder (extension in any case), by full path descending.
std::vector<CString> listDeviceRunFiles(const CString& folder);

// Mode 0: " [n] <run label>" rows of the type's folder, each with the default racer.
std::vector<ChooserRow_S> listDeviceSessions(const CString& sessionFolder, int type, int deviceType,
                                             const CString& defaultRacer);
// Mode 2: " [n] <name>" rows of the downloaded files.
std::vector<ChooserRow_S> listDownloadedFiles(const std::vector<CString>* names, const std::vector<CString>* paths,
                                              const CString& defaultRacer);
// Mode 1: one row per summary_<n>.txt (n from 0 to the first missing one). The racer is the
// driver ("--" when empty) and the note the lines after "desc", each ending "\r\n".
// trackName gives an official track's name by its mapId.
std::vector<ChooserRow_S> listPackageSessions(const CString& folder, int type,
                                              const std::function<CString(int mapId)>& trackName);
// The "raceType" value of the package's summary_0.txt; 0 when missing.
int readPackageRaceType(const CString& folder);
// The session-list race type of a chooser type (circuit positions 0 and 2 swap).
int chooserRaceType(int type);

// Copies the chosen log k (and its ".DAT" header) into `destination` as k.BIN and k.DAT; the
// entry is the copied log's path. False when the log itself could not be copied, with *err (an
// errno) saying why.
bool copyChosenLog(const CString& source, const CString& destination, int k, CString& entry,
                   int* err = nullptr);
// <workspace>/readlog/, made when missing.
CString readLogFolder();
