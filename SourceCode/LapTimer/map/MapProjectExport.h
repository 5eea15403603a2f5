#pragma once
// The project commands' export hook with the map's part added: the project HTML export with the
// program's folder, options and the photo manager's photos; photos and the KMZ package stay the
// photo export's.

#include "PhotoProjectExport.h"

class CMapProjectExport : public CPhotoProjectExport
{
public:
    CMapProjectExport(CPhotoManager& manager, CKmzPackager& packager) : CPhotoProjectExport(manager, packager)
    {
    }
    bool exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                           const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                           int photoSize, CString* failure) override;
};

// The exporter over the process's photo manager and KMZ packager (it keeps nothing of its own),
// which the application puts into the project commands' services.
projectExport_V& mapProjectExport();
