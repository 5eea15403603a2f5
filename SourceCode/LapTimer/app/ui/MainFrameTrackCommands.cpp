// The main frame's track and beacon commands: the work is CFrameTrackCommands', over the frame
// core and the frame's file choices.

#include "MainFrame.h"

#include "FrameTrackCommands.h"

#include <wx/utils.h>

namespace
{
// Shared by the can...() methods below: the command id is used twice, first to gather the frame's
// state for that command, then to judge it. Nothing is cached, so each call answers for the
// present moment.
bool ruleOf(const CMainFrame& frame, int id)
{
    return isTrackCommandEnabled(id, trackCommandState(frame, id));
}
} // namespace

// Takes ownership and destroys the previous set, so a reference obtained earlier from
// trackDialogs() is dead afterwards. Null must not be passed, because trackDialogs() dereferences
// the pointer unchecked.
void CMainFrame::setTrackDialogs(std::unique_ptr<trackCommandUi_V> dialogs)
{
    m_pTrackDialogs = std::move(dialogs);
}

void CMainFrame::OnBeaconImport()
{
    // Declared first so that the wait cursor lasts until the import has returned.
    wxBusyCursor wait;
    // The command object is a temporary that lives for this one call, as in the handlers below.
    CFrameTrackCommands(*this, trackDialogs()).beaconImport();
}

void CMainFrame::OnBeaconExport()
{
    CFrameTrackCommands(*this, trackDialogs()).beaconExport();
}

void CMainFrame::OnBeaconExportToDevice()
{
    CFrameTrackCommands(*this, trackDialogs()).beaconExportToDevice();
}

void CMainFrame::OnPmjUserTracks()
{
    CFrameTrackCommands(*this, trackDialogs()).pmjUserTracks();
}

void CMainFrame::OnDeleteAllBeacons()
{
    CFrameTrackCommands(*this, trackDialogs()).deleteAllBeacons();
}

void CMainFrame::OnSetRefCoordinate()
{
    CFrameTrackCommands(*this, trackDialogs()).setRefCoordinate();
}

void CMainFrame::OnManageUserTracks()
{
    CFrameTrackCommands(*this, trackDialogs()).manageUserTracks();
}

void CMainFrame::OnSetInnerOuterLanes()
{
    CFrameTrackCommands(*this, trackDialogs()).setInnerOuterLanes();
}

void CMainFrame::OnDeleteInnerOuterLanes()
{
    CFrameTrackCommands(*this, trackDialogs()).deleteInnerOuterLanes();
}

void CMainFrame::OnRecoverOfficialBeacon()
{
    CFrameTrackCommands(*this, trackDialogs()).recoverOfficialBeacon();
}

bool CMainFrame::canEditTrackBeacons() const
{
    // The import command's rule stands for beacon editing as a whole.
    return ruleOf(*this, kCmdBeaconImport);
}

bool CMainFrame::canExportTrackToDevice() const
{
    return ruleOf(*this, kCmdBeaconExportToDevice);
}

bool CMainFrame::canOpenPmjUserTracks() const
{
    return ruleOf(*this, kCmdPmjUserTracks);
}

bool CMainFrame::canSetRefCoordinate() const
{
    return ruleOf(*this, kCmdSetRefCoordinate);
}

bool CMainFrame::canEditLanes() const
{
    // Decided by the rule for setting lanes; the delete command's id is not asked.
    return ruleOf(*this, kCmdSetInnerOuterLanes);
}

bool CMainFrame::canRecoverOfficialBeacon() const
{
    return ruleOf(*this, kCmdRecoverOfficialBeacon);
}
