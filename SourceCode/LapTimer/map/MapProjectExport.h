#pragma once
// The map side of the project commands' export hook: the project HTML export with the
// program's folder, options and the photo manager's photos. The KMZ members are not the map's:
// they report failure until the photo export provides them.

#include "PrjCmdObj.h"

class CMapProjectExport : public projectExport_V
{
public:
    void* findPhoto(const CString& path) override;
    bool exportKmz(int a, int b, int c) override;
    bool packKmzForTracks(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                          const std::vector<void*>& photos, int photoSize,
                          const std::function<bool(int, const CString&)>& progress) override;
    bool exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                           const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                           int photoSize) override;
};

// Installs one process-wide instance as the project commands' export hook.
void installMapProjectExport();
