#include "FramePhotoCommands.h"

#include "FrameTrackExport.h"
#include "GuiServices.h"
#include "KmzPackager.h"
#include "LangString.h"
#include "Photo.h"
#include "PhotoProject.h"
#include "PrjCmdObj.h"
#include "hxlNotifyRegistry.h"

#include "CmdResult.h"
#include "Platform/FormatW.h"

#include <vector>

namespace
{
constexpr int kStrKmzFilter = 33616;
constexpr int kStrPhotosNotRead = 2250;
constexpr int kStrPhotosNotCopied = 2251;
constexpr int kKmzPhotoSize = 1024;

// The message of `id` with the names in its "%s". One line: the toolkit shows what follows a
// line break apart, in smaller type.
void tellNames(int id, const std::vector<CString>& names)
{
    if (names.empty())
        return;
    CString list;
    for (const CString& name : names)
        list += (list.IsEmpty() ? L"" : L", ") + name;
    CString format, text;
    loadLangString(id, format);
    text.Format(plat::runtimeFormat(format.GetString()), list.GetString());
    guiServices().messageBox(text, kGuiMessageError);
}
} // namespace

bool addPhotosFromFolder(CPhotoManager& manager, const CString& folder, const CPhotoManager::Progress_T& progress)
{
    return manager.addFolder(folder, true, progress);
}

void requestPhotoGeotagging()
{
    int data[1] = {1};
    getToolNotifyRegistry().broadcast(0, NOTIFY_TOOL_PHOTOS, data);
}

void finishAddingPhotos(CPhotoManager& manager)
{
    requestPhotoGeotagging();
    CPhotoProject::getInstance().flush();
    tellNames(kStrPhotosNotRead, manager.takeUnreadablePhotos());
}

void openPhotoProject(CPhotoManager& manager, const CString& workspace)
{
    manager.setTrackSource(&allSportTrackLines);
    if (CPhotoProject::getInstance().open(workspace + L"/photos"))
        manager.loadFromProject();
}

void closePhotoProject(CPhotoManager& manager)
{
    // The viewer's photo copies work from the photos' files, not the records: they may go on.
    manager.clearAll();
    CPhotoProject::getInstance().close();
}

CString kmzExportFilter()
{
    CString filter;
    loadLangString(kStrKmzFilter, filter);
    return filter;
}

bool runKmzExport(CPhotoManager& manager, const CString& path)
{
    std::vector<CString> photos;
    for (CPhoto* p = manager.firstPhoto(); p; p = p->m_pNext)
        photos.push_back(p->getSourcePath());
    const bool written =
        prjCmdObj_C::getInstance()->exportKmz(path, allSportTrackLines(), photos, kKmzPhotoSize)->code == 1;
    tellNames(kStrPhotosNotCopied, CKmzPackager::getInstance().getFailedPhotos());
    return written;
}

bool runViewInGoogleEarth()
{
    return prjCmdObj_C::getInstance()->viewInGoogleEarth()->code == 1;
}
