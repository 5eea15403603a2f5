// The frame's "Export tracks...": the save dialog here, the export in FrameTrackExport.

#include "MainFrame.h"

#include "FrameTrackExport.h"
#include "LangString.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace
{
bool chooseTrackExportFile(wxWindow* parent, CString& path, int& format)
{
    CString caption;
    loadLangString(kCmdExportTracks, caption);
    wxFileDialog dlg(parent, wxString(caption.str()), wxEmptyString, wxEmptyString,
                     wxString(trackExportFilter().str()), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    format = dlg.GetFilterIndex();
    wxFileName name(dlg.GetPath());
    if (!name.HasExt())
        name.SetExt(trackExportExtension(format));
    path = CString(name.GetFullPath().ToStdWstring());
    return true;
}
} // namespace

bool CMainFrame::canExportTracks() const
{
    return anySportTrackHasLine();
}

void CMainFrame::OnExportTracks()
{
    CString path;
    int format = 0;
    const bool chosen = m_fnChooseTrackExportFile ? m_fnChooseTrackExportFile(path, format)
                                                  : chooseTrackExportFile(this, path, format);
    if (!chosen)
        return;
    wxBusyCursor wait;
    runTrackExport(format, path);
}
