#pragma once
// The track a lap timer says it timed a circuit session on, recovered from the session's header
// file before the import looks for a track by position: an official track by name, or a track
// of the device's own (its gates in a beacon file on the device storage) turned into a local
// user track, an existing one with the same gates or a new one. One member per device model;
// they differ in how they read the header, the name prefixes and the beacon folder.
//
// Runs on the import thread. Device files are read from the root the import started with
// (ImportContext::readDeviceRoot); without one (a WiFi download) there is no device track and
// the search by position goes on.

#include "ImportContext.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

class CTrackBeaconFiles;

class CCircuitSessionSetup
{
public:
    CCircuitSessionSetup(const ImportContext& context, CTrackBeaconFiles& files);

    // Each returns false when it gave the session a track (its row written), true when the import
    // still has to find one. headerPath is the session's header copy in the read-log folder.
    bool setupCircuitSessionK3100(int sessId, const CString& headerPath);
    bool setupCircuitSessionK3100P(int sessId, const CString& headerPath);
    bool setupCircuitSession5200RR(int sessId, const CString& headerPath);

    // How a model names its device tracks and where their beacon files lie.
    struct DeviceTrackNaming_S
    {
        const wchar_t* userPrefix;   // tracks the user made on the device: folder "USER"
        const wchar_t* sharedPrefix; // tracks loaded onto it: folder "SHARED"
        const wchar_t* beaconFolder; // under the root
    };

private:
    // The session's row; false without a session list, for an id below 1 or an id not stored.
    static bool readRow(int sessId, SessList_S* row);
    // The steps after the header was read: a device track by its beacon file, else an official
    // track by name.
    bool assignNamedTrack(SessList_S* row, const CString& name, int gateCount, int gateWidth,
                          const DeviceTrackNaming_S& naming);
    // The user track of the device track's gates; false when its beacon file gives none or the
    // session's row could not take its name.
    bool assignDeviceTrack(SessList_S* row, const CString& name, int gateCount, int gateWidth,
                           const DeviceTrackNaming_S& naming);

    const ImportContext& m_context;
    CTrackBeaconFiles& m_files;
};
