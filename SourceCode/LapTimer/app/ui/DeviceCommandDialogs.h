#pragma once
// The real windows of the frame's device commands: the session chooser, the type-setting and
// note dialogs, the lap-timer file chooser, and the progress window that serial work runs
// behind. GUI thread only.

#include "DeviceCommandUi.h"

class wxWindow;

class CDeviceCommandDialogs : public deviceCommandUi_V
{
public:
    explicit CDeviceCommandDialogs(wxWindow* parent) : m_pParent(parent) {}

    bool chooseDeviceSessions(const CString& sessionFolder, int deviceType, const CString& defaultRacer,
                              bool allowRoadbook, std::vector<CString>& files, std::vector<CString>& racers,
                              std::vector<CString>& notes, int& raceType) override;
    bool chooseRaceType(bool allowRoadbook, int& raceType) override;
    bool editSessionNote(CString& driver, CString& note) override;
    bool chooseFilesToClear(const CString& sessionFolder, int deviceType, std::vector<CString>& paths) override;
    int runSerialWork(const std::function<int()>& work) override;

private:
    wxWindow* m_pParent;
};
