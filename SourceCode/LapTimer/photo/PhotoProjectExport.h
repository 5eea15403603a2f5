#pragma once
// The project commands' way to the photos and the KMZ package (projectExport_V of the sport
// layer), over the photo manager and the KMZ packager.

#include "PrjCmdObj.h"

class CKmzPackager;
class CPhotoManager;

class CPhotoProjectExport : public projectExport_V
{
public:
    CPhotoProjectExport(CPhotoManager& manager, CKmzPackager& packager) : m_manager(manager), m_packager(packager)
    {
    }
    void* findPhoto(const CString& path) override;
    // The whole project opened in the viewer with photos of at most `maxSize` pixels.
    bool exportKmz(int maxSize, int, int) override;
    bool packKmzForTracks(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                          const std::vector<void*>& photos, int photoSize,
                          const std::function<bool(int, const CString&)>& progress) override;
    // The project's HTML export belongs to the map page (CMapProjectExport); not here.
    bool exportProjectHtml(const CString&, const CString&, const CString&, const std::vector<hxlLine_C*>&,
                           const std::vector<void*>&, int, CString*) override
    {
        return false;
    }

private:
    CPhotoManager& m_manager;
    CKmzPackager& m_packager;
};

// The exporter over the process's manager and packager (it keeps nothing of its own).
projectExport_V& photoProjectExport();
