#pragma once
// The WiFi session download's way into the device import: the logs it fetched from a lap timer
// over the device's own access point become the import's lists, as the read command's session
// chooser would have made them.

#include "ImportContext.h"

#include "Platform/mfc/CString.h"

#include <vector>

// The checks and the import fields of the WiFi entry. False, with the context unchanged, unless
// the device type is the one model reached over WiFi (4) and the three lists are given, of one
// length and not empty. True: the import fields hold the device type, the race type and copies
// of the lists, with no device root (the logs came over WiFi, so no device file is read); the
// caller then starts the import as the read command does. GUI thread, while no import runs.
bool prepareWiFiReadLog(ImportContext& context, int deviceType, int raceType,
                        const std::vector<CString>* files, const std::vector<CString>* drivers,
                        const std::vector<CString>* descs);
