#include "FrameFileDialogs.h"

#include "FrameCommands.h"
#include "FrameDialogHost.h"
#include "FramePhotoCommands.h"
#include "FrameServices.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "SaveFileDialog.h"

#include <wx/dirdlg.h>

namespace
{
wxString commandText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.str());
}

bool chooseTrackExportFile(wxWindow* parent, CString& path, int& format)
{
    // The typed name decides the format before the replace question, so the question is about
    // the file that will be written.
    const SaveDialogStep_F native =
        nativeSaveDialog(parent, commandText(kCmdExportTracks), wxString(trackExportFilter().str()));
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

bool chooseHtmlExportFile(wxWindow* parent, CString& path)
{
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(
            parent, commandText(kCmdExportTracksHtml), L"HTML (*.htm)|*.htm",
            [](int) { return wxString(L"htm"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}

bool choosePhotoFolder(wxWindow* parent, CString& folder)
{
    wxDirDialog dlg(parent, commandText(kCmdAddPhotosFromFolder), wxEmptyString,
                    wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    folder = CString(dlg.GetPath().ToStdWstring());
    return true;
}

bool chooseKmzFile(wxWindow* parent, CString& path)
{
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(
            parent, commandText(kCmdExportKmz), wxString(kmzExportFilter().str()),
            [](int) { return wxString(L"kmz"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}
} // namespace

void installFrameFileDialogs(FrameServices_S& services)
{
    services.chooseTrackExportFile = [](frameDialogHost_V& frame, CString& path, int& format) {
        return chooseTrackExportFile(frame.dialogParent(), path, format);
    };
    services.chooseHtmlExportFile = [](frameDialogHost_V& frame, CString& path) {
        return chooseHtmlExportFile(frame.dialogParent(), path);
    };
    services.choosePhotoFolder = [](frameDialogHost_V& frame, CString& folder) {
        return choosePhotoFolder(frame.dialogParent(), folder);
    };
    services.chooseKmzFile = [](frameDialogHost_V& frame, CString& path) {
        return chooseKmzFile(frame.dialogParent(), path);
    };
}
