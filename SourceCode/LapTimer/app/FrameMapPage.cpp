/*
 * Gathers the line objects of the tracks from sportTracksWithLine() and the source paths of the
 * photo manager's photos, and hands both to the project's HTML export command. The command's
 * result becomes one bool, with a message box on failure.
 */
#include "FrameMapPage.h"

#include "FrameTrackExport.h"
#include "GuiServices.h"
#include "LangString.h"
#include "Photo.h"
#include "PhotoManager.h"
#include "PrjCmdObj.h"
#include "SportTrack.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <vector>

namespace
{
constexpr int kStrExportFailed = 256;
}

bool runTracksHtmlExport(const ProjectServices_S& project, const CString& path)
{
    std::vector<hxlLine_C*> lines;
    for (CSportTrack* track : sportTracksWithLine())
        lines.push_back(track->getLineObject());
    std::vector<CString> photos;
    CPhotoManager& manager = CPhotoManager::getInstance();
    for (CPhoto* photo = manager.firstPhoto(); photo; photo = photo->m_pNext)
        photos.push_back(photo->getSourcePath());
    // For "/out/day.1.html" the folder is "/out" and the title "day.1", as stem() drops only the
    // last ending.
    const std::filesystem::path file(plat::wideToUtf8(path.str()));
    const CString folder(plat::utf8ToWide(file.parent_path().string()));
    const CString title(plat::utf8ToWide(file.stem().string()));
    const CmdResult* result = prjCmdObj_C(project).exportHtml(L"htm", path, folder, title, lines, photos, 0);
    const bool written = result && result->code == 1;
    if (!written)
    {
        // A missing result, or a failure without a text, falls back to the general message.
        CString text = result ? cmdObj_V::failureOf(*result) : CString();
        if (text.IsEmpty())
            loadLangString(kStrExportFailed, text);
        guiServices().messageBox(text, kGuiMessageError);
    }
    return written;
}
