/*
 * Runs the device commands' questions as modal dialogs over one parent window. Lists and texts are
 * handed to a dialog by pointer, so the dialog fills the caller's own objects, and the return
 * value tells whether it was ended with OK. Serial work runs behind a progress window and gives
 * back its own result code.
 */
#include "DeviceCommandDialogs.h"

#include "DlgAddSessNote.h"
#include "DlgNewSession.h"
#include "DlgTypeSetting.h"
#include "K3kReadLog.h"
#include "PDlgThread.h"

bool CDeviceCommandDialogs::chooseDeviceSessions(const CString& sessionFolder, int deviceType,
                                                 const CString& defaultRacer, bool allowRoadbook,
                                                 std::vector<CString>& files, std::vector<CString>& racers,
                                                 std::vector<CString>& notes, int& raceType)
{
    // The three output pointers must be set before ShowModal, as the dialog has no other way to
    // return files, racers and notes.
    CDlgNewSession dlg(sessionFolder, 0, 0, m_pParent);
    dlg.m_nDeviceType = deviceType;
    dlg.m_strDefaultRacer = defaultRacer;
    dlg.m_bAllowRoadbook = allowRoadbook;
    dlg.m_pSelectedOut = &files;
    dlg.m_pRacersOut = &racers;
    dlg.m_pNotesOut = &notes;
    if (dlg.ShowModal() != wxID_OK)
        return false;
    // Written after OK only, so a cancelled dialog leaves the caller's race type as it was.
    raceType = dlg.getRaceType();
    return true;
}

bool CDeviceCommandDialogs::chooseRaceType(bool allowRoadbook, int& raceType)
{
    DlgTypeSetting dlg(m_pParent);
    dlg.m_bAllowRoadbook = allowRoadbook;
    if (dlg.ShowModal() != wxID_OK)
        return false;
    raceType = dlg.m_nRaceType;
    return true;
}

bool CDeviceCommandDialogs::editSessionNote(CString& driver, CString& note)
{
    CDlgAddSessNote dlg(&driver, &note, m_pParent);
    return dlg.ShowModal() == wxID_OK;
}

bool CDeviceCommandDialogs::chooseFilesToClear(const CString& sessionFolder, int deviceType,
                                               std::vector<CString>& paths)
{
    CK3kReadLog dlg(deviceType, m_pParent);
    dlg.m_strSessionFolder = sessionFolder;
    dlg.m_pResult = &paths;
    return dlg.ShowModal() == wxID_OK;
}

int CDeviceCommandDialogs::runSerialWork(const std::function<int()>& work)
{
    CPDlgThread progress;
    // Cancel is hidden before the work starts, so the user is offered no way to break off the
    // exchange half-way.
    progress.hideCancel();
    const int result = progress.run([&work] { return work(); });
    progress.close();
    return result;
}
