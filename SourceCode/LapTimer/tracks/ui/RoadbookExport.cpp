/*
 * Writes a session's roadbook as an HTML file and opens it once the write has succeeded. The path
 * comes from a chooser passed in by the caller, so the export itself depends on no particular file
 * dialog.
 */
#include "RoadbookExport.h"

#include "GuiServices.h"
#include "LangString.h"
#include "RoadbookHtml.h"
#include "SessPackageFormat.h"
#include "WriteFailure.h"

#include "Platform/FormatW.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

bool chooseRoadbookHtmlPath(wxWindow* parent, const CString& proposedName, CString& path)
{
    wxFileDialog dlg(parent, wxString(), wxString(), wxString(proposedName.GetString()),
                     "HTML(*.html)|*.html", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    wxString chosen = dlg.GetPath();
    // Only a name without an extension is completed: "tour" becomes "tour.html", while "tour.htm"
    // stays as it is.
    if (wxFileName(chosen).GetExt().empty())
        chosen += ".html";
    path = CString(chosen.ToStdWstring());
    return true;
}

bool exportRoadbookHtml(const SessList_S* session, const RoadbookPathChooser_F& choosePath)
{
    if (!session || !choosePath)
        return false;
    // A session name that is not a plain file name is not proposed; the fixed name takes its
    // place.
    const CString proposed =
        isPlainFileName(session->sName) ? session->sName + L".html" : CString(L"roadbook.html");
    CString path;
    if (!choosePath(proposed, path))
        return false;
    int err = 0;
    if (!writeRoadbookHtml(path, *session, &err))
    {
        guiServices().messageBox(fileWriteFailureText(path, err), kGuiMessageError);
        return false;
    }
    guiServices().openFile(path);
    return true;
}
