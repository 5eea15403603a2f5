#include "FramePhotoCommands.h"

#include "FrameTrackExport.h"
#include "GuiServices.h"
#include "KmzPackager.h"
#include "LangString.h"
#include "Photo.h"
#include "PhotoProject.h"
#include "PrjCmdObj.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "CmdResult.h"
#include "Platform/FormatW.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kStrKmzFilter = 33616;
constexpr int kStrPhotosNotRead = 2250;
constexpr int kStrPhotosNotCopied = 2251;
constexpr int kStrKmzNotWritten = 2550;
constexpr int kStrKmzWritten = 2551;
constexpr int kStrKmzNoWorkFolder = 2552;
constexpr int kStrKmzNoKml = 2553;
constexpr int kStrKmzNotWritable = 2554;
constexpr int kStrPhotosAdded = 2555;
constexpr int kStrNotShownInViewer = 2557;
// "the project's tracks and places could not be written (%s)."
constexpr int kStrKmzNoKmlWithCause = 2558;
constexpr int kKmzPhotoSize = 1024;

// The message of `id` with the names in its "%s"; empty without names. One line: the toolkit
// shows what follows a line break apart, in smaller type.
CString namesText(int id, const std::vector<CString>& names)
{
    if (names.empty())
        return CString();
    CString list;
    for (const CString& name : names)
        list += (list.IsEmpty() ? L"" : L", ") + name;
    CString text;
    text.Format(plat::runtimeFormat(langString(id).GetString()), list.GetString());
    return text;
}

void tellNames(int id, const std::vector<CString>& names)
{
    if (!names.empty())
        guiServices().messageBox(namesText(id, names), kGuiMessageError);
}

// Why the package was not written, in the user's words; empty when nothing is to be said (the
// user cancelled, or the photos that failed were named already). Where the writes gave no cause,
// the folder of `path` (when given) is looked at: one that takes no file, a full disk.
CString kmzFailureReason(const CKmzPackager& packager, const CString& path = CString())
{
    switch (packager.getFailure())
    {
    case CKmzPackager::FAIL_CANCELLED:
    case CKmzPackager::FAIL_PHOTOS:
        return CString();
    case CKmzPackager::FAIL_WORK_FOLDER:
        return langString(kStrKmzNoWorkFolder);
    case CKmzPackager::FAIL_KML:
        if (const int err = packager.getFailureErrno())
        {
            CString text;
            text.Format(plat::runtimeFormat(langString(kStrKmzNoKmlWithCause).GetString()),
                        writeFailureReason(err).GetString());
            return text;
        }
        return langString(kStrKmzNoKml);
    default:
        break;
    }
    const int err = path.IsEmpty() ? packager.getFailureErrno() : fileWriteCause(path, packager.getFailureErrno());
    return err ? writeFailureReason(err) : langString(kStrKmzNotWritable);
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

std::vector<CPhoto*> heldPhotos(CPhotoManager& manager)
{
    std::vector<CPhoto*> photos;
    for (CPhoto* p = manager.firstPhoto(); p; p = p->m_pNext)
        photos.push_back(p);
    std::sort(photos.begin(), photos.end());
    return photos;
}

void finishAddingPhotos(CPhotoManager& manager, const std::vector<CPhoto*>& before)
{
    requestPhotoGeotagging();
    CPhotoProject::getInstance().flush();
    int added = 0;
    int placed = 0;
    for (CPhoto* p = manager.firstPhoto(); p; p = p->m_pNext)
    {
        if (std::binary_search(before.begin(), before.end(), p))
            continue;
        ++added;
        if (p->getPlaceMark())
            ++placed;
    }
    CString text;
    text.Format(plat::runtimeFormat(langString(kStrPhotosAdded).GetString()), added, placed);
    const CString unread = namesText(kStrPhotosNotRead, manager.takeUnreadablePhotos());
    if (!unread.IsEmpty())
        text += L" " + unread;
    guiServices().messageBox(text, unread.IsEmpty() ? kGuiMessageInformation : kGuiMessageError);
}

void openPhotoProject(CPhotoManager& manager, const CString& workspace, hxlImageCodec_V* imageCodec)
{
    manager.setTrackSource(&allSportTrackLines);
    manager.setImageCodec(imageCodec);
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

bool runKmzExport(const ProjectServices_S& project, CPhotoManager& manager, const CString& path)
{
    std::vector<CString> photos;
    for (CPhoto* p = manager.firstPhoto(); p; p = p->m_pNext)
        photos.push_back(p->getSourcePath());
    const bool written =
        prjCmdObj_C(project).exportKmz(path, allSportTrackLines(), photos, kKmzPhotoSize)->code == 1;
    const CKmzPackager& packager = CKmzPackager::getInstance();
    if (written)
    {
        // Where the file went, in the status panel as a saved screen capture says it.
        CString text;
        text.Format(plat::runtimeFormat(langString(kStrKmzWritten).GetString()), path.GetString());
        CSportProjMgr::getInstance()->showStatusText(text);
        return true;
    }
    tellNames(kStrPhotosNotCopied, packager.getFailedPhotos());
    const CString reason = kmzFailureReason(packager, path);
    if (!reason.IsEmpty())
    {
        CString text;
        text.Format(plat::runtimeFormat(langString(kStrKmzNotWritten).GetString()), path.GetString(),
                    reason.GetString());
        guiServices().messageBox(text, kGuiMessageError);
    }
    return false;
}

bool runViewInGoogleEarth(const ProjectServices_S& project)
{
    if (prjCmdObj_C(project).viewInGoogleEarth()->code == 1)
        return true;
    // A viewer that could not be started was named by the launch itself.
    const CKmzPackager& packager = CKmzPackager::getInstance();
    if (packager.getFailure() != CKmzPackager::FAIL_VIEWER)
    {
        const CString reason = kmzFailureReason(packager);
        CString text;
        text.Format(plat::runtimeFormat(langString(kStrNotShownInViewer).GetString()),
                    reason.IsEmpty() ? langString(kStrKmzNotWritable).GetString() : reason.GetString());
        guiServices().messageBox(text, kGuiMessageError);
    }
    return false;
}
