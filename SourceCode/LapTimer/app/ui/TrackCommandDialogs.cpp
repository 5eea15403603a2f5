/*
 * Asks for track file paths through one shared modal file dialog; a cancel returns false and
 * leaves the caller's path unchanged.
 */
#include "TrackCommandDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace
{
bool runFileDialog(wxWindow* parent, const wxString& filter, const wxString& defaultExt, long style,
                   CString& path)
{
    wxFileDialog dlg(parent, wxString(), wxString(), wxString(), filter, style);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    // With defaultExt "bcn", "lap" becomes "lap.bcn", while "lap.txt" stays as typed.
    wxString chosen = dlg.GetPath();
    // The save dialog adds the default extension to a name typed without one.
    if (!defaultExt.empty() && wxFileName(chosen).GetExt().empty())
        chosen += "." + defaultExt;
    path = CString(chosen.ToStdWstring());
    return true;
}
} // namespace

bool CTrackCommandDialogs::chooseTrackFileToImport(CString& path)
{
    // The empty default extension keeps the picked name exactly, since it must match an existing
    // file.
    return runFileDialog(m_pParent, "*.bcns;*.bcn;*.bin|*.bcns;*.bcn;*.bin", wxString(),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST, path);
}

bool CTrackCommandDialogs::chooseTrackExportPath(bool roadbook, CString& path)
{
    // The default extension is passed without a dot because runFileDialog inserts it.
    if (roadbook)
        return runFileDialog(m_pParent, "BCNS File(*.bcn)|*.bcn", "bcn", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                             path);
    return runFileDialog(m_pParent, "BCNS File(*.bcns)|*.bcns", "bcns", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                         path);
}
