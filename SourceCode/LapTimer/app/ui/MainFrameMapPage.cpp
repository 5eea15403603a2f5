// The frame's "Track map..." and "Export tracks as HTML page...".

#include "MainFrame.h"

#include "DlgTrackMap.h"
#include "FrameMapPage.h"
#include "FrameTrackExport.h"
#include "LangString.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace
{
bool chooseHtmlExportFile(wxWindow* parent, CString& path)
{
    CString caption;
    loadLangString(kCmdExportTracksHtml, caption);
    wxFileDialog dlg(parent, wxString(caption.str()), wxEmptyString, wxEmptyString, L"HTML (*.htm)|*.htm",
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    wxFileName name(dlg.GetPath());
    if (!name.HasExt())
        name.SetExt(L"htm");
    path = CString(name.GetFullPath().ToStdWstring());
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
    runTracksHtmlExport(path);
}
