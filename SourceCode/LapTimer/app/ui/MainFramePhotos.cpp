// The frame's photo and package commands: the progress window here, the folder and save
// dialogs in the frame services, the work in FramePhotoCommands.

#include "MainFrame.h"

#include "FrameCommands.h"
#include "FramePhotoCommands.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "PDlgThread.h"
#include "PhotoManager.h"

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
} // namespace

void CMainFrame::OnAddPhotosFromFolder()
{
    CString folder;
    const auto& choose = program().frame.choosePhotoFolder;
    if (!choose || !choose(*this, folder))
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
    const auto& choose = program().frame.chooseKmzFile;
    if (!choose || !choose(*this, path))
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
