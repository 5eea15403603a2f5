// The frame's "Export tracks...": the save dialog is a frame service, the export in FrameTrackExport.

#include "MainFrame.h"

#include "FrameServices.h"
#include "FrameTrackExport.h"

#include <wx/utils.h>

bool CMainFrame::canExportTracks() const
{
    return anySportTrackHasLine();
}

void CMainFrame::OnExportTracks()
{
    CString path;
    int format = 0;
    const auto& choose = program().frame.chooseTrackExportFile;
    if (!choose || !choose(*this, path, format))
        return;
    wxBusyCursor wait;
    runTrackExport(format, path, program().userProjectExport);
}
