#pragma once
// A track's gates written to an attached lap timer's drive as the next free BCN<n>.BIN of its
// shared-track folder (BEACON/SHARED on device type 1, C_BEACON/SHARED on types 2 and 4). Runs on
// the GUI thread with one copy of the attached device's fields, taken when the export starts.

#include "Beacon.h"
#include "Platform/mfc/CString.h"

#include <vector>

// The attached device as notification 308 last described it.
struct DeviceTarget_S
{
    int type = -1; // -1 none
    CString root;  // the drive's root, empty for none
};

// The lap timers that keep gate files on their drive (types 1, 2 and 4), attached by a drive;
// never while the current session is a roadbook session.
bool isBeaconDriveDevice(const DeviceTarget_S& device, bool roadbookSession);

// The most files the device's shared folder takes.
int deviceBeaconFileLimit(int deviceType);

// Writes gates as the next free BCN<n>.BIN (gaps reused) and returns "BCN<n>"; "" when nothing
// was written. Refusals tell the user (814 for 24 gates or more, 785 without a drive lap timer,
// 1026 when the folder holds the limit of files); no gates give "" silently. A file that cannot
// be created or written whole is removed and, with showMessage, reported with the file and the
// system's cause; with showMessage success shows 395 with the name.
CString exportBeaconsToDevice(const DeviceTarget_S& device, bool roadbookSession, bool showMessage,
                              const std::vector<Beacon_S>& gates);
