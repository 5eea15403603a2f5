// The frame's "Track map..." and "Export tracks as HTML page...".

#include "MainFrame.h"

#include "DlgTrackMap.h"
#include "FrameMapPage.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "SaveFileDialog.h"

#include <wx/utils.h>

namespace
{
bool chooseHtmlExportFile(wxWindow* parent, CString& path)
{
    CString caption;
    loadLangString(kCmdExportTracksHtml, caption);
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(parent, wxString(caption.str()), L"HTML (*.htm)|*.htm",
                           [](int) { return wxString(L"htm"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}
} // namespace

void CMainFrame::OnTrackMap()
{
    (new CDlgTrackMap(this, sportTracksWithLine()))->Show();
}

void CMainFrame::OnExportTracksHtml()
{
    CString path;
    const bool chosen = m_fnChooseHtmlExportFile ? m_fnChooseHtmlExportFile(path) : chooseHtmlExportFile(this, path);
    if (!chosen)
        return;
    wxBusyCursor wait;
    runTracksHtmlExport(program().project, path);
}
