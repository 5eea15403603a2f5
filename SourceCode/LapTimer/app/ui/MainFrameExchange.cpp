// The frame's two roads for exchange files: "Import sessions..." and a file dropped on the
// window. Both hand the path to the core: a dropped file that is neither a session package nor
// an old track package is ignored, a chosen one is refused with a message.

#include "MainFrame.h"

#include "ExchangeImportDialogs.h"

#include <wx/filedlg.h>

void CMainFrame::OnImportSessions()
{
    if (!sessListDb())
        return;
    timerNotices().startSessionBatchCalc();
    wxFileDialog dlg(nullptr, wxEmptyString, wxEmptyString, wxEmptyString, "*.lqzx;*.lqz|*.lqzx;*.lqz",
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK)
        return;
    CExchangeImportDialogs dialogs(this);
    importChosenExchangeFile(CString(dlg.GetPath().ToStdWstring()), dialogs);
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    // Only the first of several dropped files is imported.
    if (event.GetNumberOfFiles() < 1 || !event.GetFiles())
        return;
    const wxString first = event.GetFiles()[0];
    CExchangeImportDialogs dialogs(this);
    importExchangeFile(CString(first.ToStdWstring()), dialogs);
}
