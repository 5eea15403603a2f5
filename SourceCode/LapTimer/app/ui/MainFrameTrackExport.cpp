// The frame's "Export tracks...": the save dialog here, the export in FrameTrackExport.

#include "MainFrame.h"

#include "FrameTrackExport.h"
#include "LangString.h"
#include "SaveFileDialog.h"

#include <wx/utils.h>

namespace
{
bool chooseTrackExportFile(wxWindow* parent, CString& path, int& format)
{
    CString caption;
    loadLangString(kCmdExportTracks, caption);
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(parent, wxString(caption.str()), wxString(trackExportFilter().str()),
                           [](int filter) { return wxString(trackExportExtension(filter)); }, choice))
        return false;
    format = choice.filterIndex;
    path = CString(choice.path.ToStdWstring());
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
