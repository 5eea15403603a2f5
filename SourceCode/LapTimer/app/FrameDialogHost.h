#pragma once
// The main frame as the dialogs it opens see it: the window they are modal over, the data
// folder, the current session and its re-analysis, the attached device and the import of a
// WiFi download, the current track's gates and the two pages a track dialog reloads. The frame
// hands itself in as this when it runs a dialog of another subsystem (the service slots that
// take it), so no dialog looks the frame up; tests hand in the core or a fake.

#include "FrameHost.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;
class CSessionReanalysis;
// The toolkit's window, opaque here: only the windows that run the dialogs use it.
class wxWindow;

class frameDialogHost_V
{
public:
    virtual ~frameDialogHost_V() = default;

    // The window a dialog is modal over; null while the frame has no window (core tests).
    virtual wxWindow* dialogParent() { return nullptr; }
    // The data folder of the track gate files, the catalogue and the track images.
    virtual const CString& dataFolder() const = 0;
    virtual CSessListDb* sessListDb() const = 0;
    virtual CSessionReanalysis& sessionReanalysis() = 0;
    // 310 and 301 for the session list's current session (every view shows it).
    virtual void notifySessionSelected() = 0;
    // The re-analysis of a session, then the views and the session list.
    virtual void reCalculateAndRefresh(int sessId) = 0;
    // The attached device as 308 last told it, read under one lock.
    virtual DeviceFields_S attachedDevice() const = 0;
    // The WiFi download's logs handed to the frame's import.
    virtual void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                              const std::vector<CString>* drivers, const std::vector<CString>* descs) = 0;
    // The gate list of the current session's track, as the frame shows it.
    virtual const std::vector<CString>& trackBeaconLines() const = 0;
    // The beacon page's reload and the chart panel's reload of the current session (without
    // reset); nothing without a window.
    virtual void refreshBeaconPage() {}
    virtual void reloadChartSession() {}
};
