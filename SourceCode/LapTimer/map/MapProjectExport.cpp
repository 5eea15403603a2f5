#include "MapProjectExport.h"

#include "MapLanguage.h"
#include "MapPageOptions.h"
#include "PhotoManager.h"
#include "ProjExportHtml.h"
#include "RegistrySetting.h"
#include "hxlLib.h"

#include "utList.h"

void* CMapProjectExport::findPhoto(const CString& path)
{
    return CPhotoManager::getInstance().findPhoto(path);
}

bool CMapProjectExport::exportKmz(int, int, int)
{
    return false;
}

bool CMapProjectExport::packKmzForTracks(const CString&, const std::vector<hxlLine_C*>&, const std::vector<void*>&,
                                         int, const std::function<bool(int, const CString&)>&)
{
    return false;
}

bool CMapProjectExport::exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                                          const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                                          int photoSize)
{
    (void)photoSize;
    utList_C lineList;
    for (hxlLine_C* line : lines)
        lineList.pushBack(line);
    HtmlExportRequest_S request;
    request.folder = pageUrl;
    request.fileName = fileName;
    request.prefix = prefix;
    request.lines = &lineList;
    for (void* photo : photos)
        request.photos.push_back(static_cast<CPhoto*>(photo));
    request.programFolder = getHxlLib().getProgramFolder();
    request.libraryUrl = g_GetMapLibraryUrl();
    request.siteUrl = CRegistrySetting::g_GetWebSiteAddress();
    request.chinaMap = CRegistrySetting::g_GetUseChinaGoogleMap();
    request.languageIndex = getMapLanguageIndex();
    return ::exportProjectHtml(getHxlLib().getDoc(), request);
}

void installMapProjectExport()
{
    static CMapProjectExport exporter;
    prjCmdObj_C::setProjectExport(&exporter);
}
