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
    // The typed name decides the format before the replace question, so the question is about
    // the file that will be written.
    const SaveDialogStep_F native =
        nativeSaveDialog(parent, wxString(caption.str()), wxString(trackExportFilter().str()));
    const SaveDialogStep_F typed = [native](SaveFileChoice_S& choice) {
        if (!native(choice) || choice.path.empty())
            return false;
        CString name(choice.path.ToStdWstring());
        choice.filterIndex = trackExportFormatOfName(name, choice.filterIndex);
        choice.path = wxString(name.str());
        return true;
    };
    SaveFileChoice_S choice;
    if (!chooseSaveFile(
            typed, [](int filter) { return wxString(trackExportExtension(filter)); },
            [parent](const wxString& file) { return askReplaceFile(parent, file); }, choice))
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
