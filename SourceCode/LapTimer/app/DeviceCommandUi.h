#pragma once
// The windows the frame's device commands (read, clear, reset) and the device watcher's
// question bring up, as the toolkit-free frame core asks for them. The main window implements
// it with the real dialogs on the GUI thread; core tests answer with a scripted fake.

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class deviceCommandUi_V
{
public:
    virtual ~deviceCommandUi_V() = default;

    // The session chooser on a lap timer's SESSION folder: the chosen logs are copied into the
    // workspace's read-log folder and their copies, racers and notes appended to the lists;
    // raceType is the session-list race type chosen. False on Cancel (lists untouched).
    virtual bool chooseDeviceSessions(const CString& sessionFolder, int deviceType, const CString& defaultRacer,
                                      bool allowRoadbook, std::vector<CString>& files,
                                      std::vector<CString>& racers, std::vector<CString>& notes,
                                      int& raceType) = 0;
    // The type-setting dialog; false on Cancel.
    virtual bool chooseRaceType(bool allowRoadbook, int& raceType) = 0;
    // The session note dialog over the two texts; false on Cancel (texts unchanged).
    virtual bool editSessionNote(CString& driver, CString& note) = 0;
    // The lap-timer file chooser of the clear command: appends the chosen .BIN paths; false on
    // Cancel.
    virtual bool chooseFilesToClear(const CString& sessionFolder, int deviceType, std::vector<CString>& paths) = 0;
    // Runs serial work behind the progress window while the window stays responsive, and
    // returns what the work returned.
    virtual int runSerialWork(const std::function<int()>& work) = 0;
};
