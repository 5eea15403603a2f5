/*
 * Passes photo lookups and KMZ exports on to the manager and packager it holds by reference.
 * Photos cross the interface as untyped pointers: findPhoto() gives out a CPhoto, and
 * packKmzForTracks() casts back.
 */
#include "PhotoProjectExport.h"

#include "KmzPackager.h"
#include "PhotoManager.h"

void* CPhotoProjectExport::findPhoto(const CString& path)
{
    return m_manager.findPhoto(path);
}

bool CPhotoProjectExport::exportKmz(int maxSize, int, int)
{
    return m_packager.exportKmz(maxSize);
}

bool CPhotoProjectExport::packKmzForTracks(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                                           const std::vector<void*>& photos, int photoSize,
                                           const std::function<bool(int, const CString&)>& progress)
{
    std::vector<CPhoto*> chosen;
    // The cast is unchecked, so each pointer must have started as a CPhoto*, as findPhoto()
    // returns.
    for (void* p : photos)
        chosen.push_back(static_cast<CPhoto*>(p));
    return m_packager.packKmzForTracks(kmzFile, lines, chosen, photoSize, progress, false);
}

projectExport_V& photoProjectExport()
{
    static CPhotoProjectExport exporter(CPhotoManager::getInstance(), CKmzPackager::getInstance());
    return exporter;
}
