#include "FramePhotoCommands.h"

#include "FrameTrackExport.h"
#include "LangString.h"
#include "Photo.h"
#include "PrjCmdObj.h"
#include "hxlNotifyRegistry.h"

#include "CmdResult.h"

#include <vector>

namespace
{
constexpr int kStrKmzFilter = 33616;
constexpr int kKmzPhotoSize = 1024;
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
    return prjCmdObj_C::getInstance()->exportKmz(path, allSportTrackLines(), photos, kKmzPhotoSize)->code == 1;
}

bool runViewInGoogleEarth()
{
    return prjCmdObj_C::getInstance()->viewInGoogleEarth()->code == 1;
}
