// The frame's "Track map..." and "Export tracks as HTML page...".

#include "MainFrame.h"

#include "DlgTrackMap.h"
#include "FrameMapPage.h"
#include "FrameTrackExport.h"

#include <wx/utils.h>

void CMainFrame::OnTrackMap()
{
    (new CDlgTrackMap(this, sportTracksWithLine()))->Show();
}

void CMainFrame::OnExportTracksHtml()
{
    CString path;
    const auto& choose = program().frame.chooseHtmlExportFile;
    if (!choose || !choose(*this, path))
        return;
    wxBusyCursor wait;
    runTracksHtmlExport(program().project, path);
}
