// The frame's photo and package commands: the folder and save dialogs and the progress window
// here, the work in FramePhotoCommands.

#include "MainFrame.h"

#include "FrameCommands.h"
#include "FramePhotoCommands.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "PDlgThread.h"
#include "PhotoManager.h"
#include "SaveFileDialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace
{
CString commandText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

bool choosePhotoFolder(wxWindow* parent, CString& folder)
{
    wxDirDialog dlg(parent, wxString(commandText(kCmdAddPhotosFromFolder).str()), wxEmptyString,
                    wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    folder = CString(dlg.GetPath().ToStdWstring());
    return true;
}

bool chooseKmzFile(wxWindow* parent, CString& path)
{
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(parent, wxString(commandText(kCmdExportKmz).str()), wxString(kmzExportFilter().str()),
                           [](int) { return wxString(L"kmz"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}
} // namespace

void CMainFrame::OnAddPhotosFromFolder()
{
    CString folder;
    const bool chosen = m_fnChoosePhotoFolder ? m_fnChoosePhotoFolder(folder) : choosePhotoFolder(this, folder);
    if (!chosen)
        return;
    const std::vector<CPhoto*> before = heldPhotos(CPhotoManager::getInstance());
    CPDlgThread window;
    window.setCaption(commandText(kCmdAddPhotosFromFolder));
    window.run([&] {
        return addPhotosFromFolder(CPhotoManager::getInstance(), folder, [&](int percent, const CString& text) {
            window.setText(1, text);
            window.setPos(percent);
            return !window.isCancelled();
        });
    });
    window.close();
    // The geotagging makes place marks in the project: on the GUI thread, after the worker.
    finishAddingPhotos(CPhotoManager::getInstance(), before);
}

void CMainFrame::OnExportKmz()
{
    CString path;
    const bool chosen = m_fnChooseKmzFile ? m_fnChooseKmzFile(path) : chooseKmzFile(this, path);
    if (!chosen)
        return;
    runKmzExport(program().project, CPhotoManager::getInstance(), path);
}

bool CMainFrame::hasPhotoOrTrack() const
{
    return CPhotoManager::getInstance().getPhotoCount() > 0 || anySportTrackHasLine();
}

void CMainFrame::OnViewProjectInGoogleEarth()
{
    wxBusyCursor wait;
    runViewInGoogleEarth(program().project);
}
