/*
 * Fits the project commands' HTML export hook to the free function exportProjectHtml: the caller's
 * lines and photos are repacked into a request that starts from htmlExportOptions.
 */
#include "MapProjectExport.h"

#include "KmzPackager.h"
#include "MapLanguage.h"
#include "MapPageOptions.h"
#include "PhotoManager.h"
#include "ProjExportHtml.h"
#include "RegistrySetting.h"
#include "hxlLib.h"

#include "utList.h"

bool CMapProjectExport::exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                                          const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                                          int photoSize, CString* failure)
{
    // request.lines points at this local list, which lives until the call returns. With no lines
    // the list is empty but not null, so the export does not turn to the document's own lines.
    utList_C lineList;
    for (hxlLine_C* line : lines)
        lineList.pushBack(line);
    HtmlExportRequest_S request = htmlExportOptions();
    request.folder = pageUrl;
    request.fileName = fileName;
    request.prefix = prefix;
    request.lines = &lineList;
    for (void* photo : photos)
        request.photos.push_back(static_cast<CPhoto*>(photo));
    request.photoSize = photoSize;
    return ::exportProjectHtml(getHxlLib().getDoc(), request, failure);
}

projectExport_V& mapProjectExport()
{
    static CMapProjectExport exporter(CPhotoManager::getInstance(), CKmzPackager::getInstance());
    return exporter;
}
