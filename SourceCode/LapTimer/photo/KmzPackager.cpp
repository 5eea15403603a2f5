/*
 * Gathers the project's KML, the icon pool and scaled photos in a temporary work folder, then zips
 * the folder to the target or hands the KML to a viewer. Both public ways in end in pack(), where
 * a null line list means the whole project and a given list means a selection. When zipping, the
 * photos are scaled on the calling thread; in open mode a worker thread does it after the viewer
 * was asked to open the KML. Each failure sets m_failure, and the work folder is removed unless a
 * viewer is using it.
 */
#include "KmzPackager.h"

#include "GuiServices.h"
#include "Photo.h"
#include "PlaceMarkFields.h"
#include "ProjKmlExport.h"
#include "ShellHelpers.h"
#include "SystemPoolIconMgr.h"
#include "hxlDoc.h"
#include "hxlFile.h"
#include "hxlPOI.h"
#include "hxlZipFolder.h"
#include "zqZipWriter.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"
#include "utList.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
fs::path fsPath(const CString& path)
{
    return fs::path(plat::wideToUtf8(path.str()));
}

// The error code overload does not throw for file system errors, and the code is dropped: a folder
// that cannot be removed does not change the result of the pack.
void removeTree(const CString& folder)
{
    std::error_code ec;
    fs::remove_all(fsPath(folder), ec);
}

struct PhotoCopy_S
{
    CString source;
    CString target;
};

// False with the errno the zip's writes met in *err (0 when the system gave none).
bool zipPackage(const CString& path, const CString& folder, int* err)
{
    zqZipWriter_C* zip = nullptr;
    *err = 0;
    if (createZip(&zip, path) != 0)
    {
        *err = errno;
        return false;
    }
    int error = zipAddFile(zip, L"track.kml", folder + L"/track.kml");
    // After the first error the remaining steps are skipped, and control falls through to the
    // closing of the zip.
    for (const wchar_t* sub : {L"photo", L"icon"})
    {
        if (error == 0)
            error = zipAddFolder(zip, sub);
        if (error == 0)
            error = packFolderRecursive(zip, folder + L"/" + sub, sub, 1);
    }
    // The zip is closed even after an error, and the closing has to succeed as well for the
    // package to count as written.
    const int closed = closeZip(zip, err);
    return error == 0 && closed == 0;
}
} // namespace

// An empty opener is replaced by one that asks the GUI services to open the file.
CKmzPackager::CKmzPackager(CPhotoManager& manager, Opener_T opener)
    : m_manager(manager), m_fnOpen(opener ? std::move(opener) : Opener_T([](const CString& kml) {
          return guiServices().openFile(kml);
      }))
{
}

CKmzPackager::~CKmzPackager()
{
    // The worker writes into one of these folders, so it must end before they are removed.
    // Destroying a thread that is still joinable would also end the program.
    waitForCopies();
    for (const CString& folder : m_openFolders)
        removeTree(folder);
}

CKmzPackager& CKmzPackager::getInstance()
{
    static CKmzPackager packager(CPhotoManager::getInstance());
    return packager;
}

void CKmzPackager::waitForCopies()
{
    // After a join the thread is no longer joinable, so repeated calls do nothing.
    if (m_copyThread.joinable())
        m_copyThread.join();
}

bool CKmzPackager::packKmz(const CString& path, int maxSize, const Progress_T& progress, bool open)
{
    std::vector<CPhoto*> photos;
    for (CPhoto* p = m_manager.firstPhoto(); p; p = p->m_pNext)
        photos.push_back(p);
    if (!m_manager.hasTrackSource())
        return pack(path, nullptr, photos, maxSize, progress, open);
    const std::vector<hxlLine_C*> lines = m_manager.getTrackLines();
    return pack(path, &lines, photos, maxSize, progress, open);
}

bool CKmzPackager::packKmzForTracks(const CString& path, const std::vector<hxlLine_C*>& lines,
                                    const std::vector<CPhoto*>& photos, int maxSize, const Progress_T& progress,
                                    bool open)
{
    return pack(path, &lines, photos, maxSize, progress, open);
}

bool CKmzPackager::pack(const CString& path, const std::vector<hxlLine_C*>* lines,
                        const std::vector<CPhoto*>& photos, int maxSize, const Progress_T& progress, bool open)
{
    // Without a progress function the answer is to go on. Only the photo loop heeds the answer;
    // the other reports just inform.
    auto report = [&](int percent, const CString& text) { return !progress || progress(percent, text); };
    // The results of the previous pack are cleared first, so the getters describe the latest one.
    m_failedPhotos.clear();
    m_failure = FAIL_NONE;
    m_nFailureErrno = 0;
    const CString folder = makeTempWorkFolder();
    std::error_code ec;
    if (folder.IsEmpty() || !fs::create_directory(fsPath(folder + L"/photo"), ec))
    {
        if (!folder.IsEmpty())
            removeTree(folder);
        m_failure = FAIL_WORK_FOLDER;
        return false;
    }
    report(5, L"Preparing kml file");
    m_manager.storeCaptions();
    report(10, L"Packing icons");
    CString icons = getSystemPoolIconMgr().getFolder();
    // "/a/icons//" becomes "/a/icons"; the length test keeps a plain "/" from becoming empty.
    while (icons.GetLength() > 1 && icons.Right(1) == L"/")
        icons = icons.Left(icons.GetLength() - 1);
    fs::create_directory(fsPath(folder + L"/icon"), ec);
    // A missing pool or an error code from the copy does not stop the pack.
    if (!icons.IsEmpty() && fs::is_directory(fsPath(icons), ec))
        fs::copy(fsPath(icons), fsPath(folder + L"/icon"), fs::copy_options::recursive, ec);

    hxlDoc_C* doc = m_manager.getDoc();
    const CString kml = folder + L"/track.kml";
    bool written = false;
    // Without a document neither branch runs, written stays false and the pack ends with FAIL_KML.
    if (doc && !lines)
        written = projExportKml(doc, kml, L"photo", L"icon", &m_nFailureErrno);
    else if (doc)
    {
        utList_C lineList, pois, files;
        for (hxlLine_C* line : *lines)
            lineList.pushBack(line);
        utList_C chosen;
        for (CPhoto* p : photos)
        {
            chosen.pushBack(p);
            // A photo without a file record still counts for the place marks but adds nothing to
            // the file list.
            if (p->getFileRecord())
                files.pushBack(p->getFileRecord());
        }
        m_manager.collectPlaceMarks(chosen, pois);
        written =
            projExportKmlSelection(doc, kml, L"photo", L"icon", &lineList, &pois, &files, &m_nFailureErrno);
    }
    if (!written)
    {
        removeTree(folder);
        m_failure = FAIL_KML;
        return false;
    }

    if (open)
    {
        // Assigning to m_copyThread while it still holds a running or unjoined thread would end
        // the program, so the earlier worker is joined first.
        waitForCopies();
        if (!m_fnOpen(kml))
        {
            removeTree(folder);
            m_failure = FAIL_VIEWER;
            return false;
        }
        m_openFolders.push_back(folder);
        // The worker gets the files to copy, never the photos: the list may change meanwhile.
        std::vector<PhotoCopy_S> copies;
        for (CPhoto* p = m_manager.firstPhoto(); p; p = p->m_pNext)
            if (p->getFileRecord())
                copies.push_back({p->getWorkingPath(), folder + L"/photo/" + p->getExportName(L"p")});
        // The lambda owns the list and the size, and the codec is fetched here on the calling
        // thread, so the worker uses no member of the packager. The result of each copy is
        // dropped, so failures in open mode do not reach m_failedPhotos.
        m_copyThread = guardedThread("CKmzPackager::copyPhotos",
                                     [copies = std::move(copies), maxSize, codec = m_manager.imageCodec()] {
                                         for (const PhotoCopy_S& c : copies)
                                             CPhoto::saveResizedFile(codec, c.source, c.target, maxSize);
                                     });
        return true;
    }

    const int n = static_cast<int>(photos.size());
    // k counts from 1 so that the last photo reports 95. With four photos the first reports 10 +
    // 85 * 1 / 4 = 31 in whole numbers.
    for (int k = 1; k <= n; ++k)
    {
        CPhoto* p = photos[static_cast<size_t>(k - 1)];
        const CString name = p->getExportName(L"p");
        // A photo with an empty export name is not copied and is no failure, but its progress is
        // still reported.
        if (!name.IsEmpty() && !p->saveResized(folder + L"/photo/" + name, maxSize))
            m_failedPhotos.push_back(p->getName());
        CString text;
        text.Format(L"Packing %s", p->getName().GetString());
        if (!report(10 + 85 * k / n, text))
        {
            removeTree(folder);
            m_failure = FAIL_CANCELLED;
            return false;
        }
    }
    // A package without a photo its place marks show is no package: nothing is written.
    // The zip goes to a replacement beside the target, which takes the target's place only whole.
    plat::CReplaceFile package;
    bool zipped = false;
    if (!m_failedPhotos.empty())
        m_failure = FAIL_PHOTOS;
    else if (package.createNamed(plat::wideToUtf8(path.str())))
    {
        int zipError = 0;
        // The commit runs only after the zip was written and closed without an error.
        zipped = zipPackage(CString(plat::utf8ToWide(package.tempPath())), folder, &zipError) && package.commit();
        // The zip's own errno comes first; when it gave none, the replacement file's error is
        // used.
        if (!zipped)
            m_nFailureErrno = zipError ? zipError : package.error();
    }
    else
        m_nFailureErrno = package.error();
    // FAIL_PHOTOS is kept if it was set above.
    if (!zipped && m_failure == FAIL_NONE)
        m_failure = FAIL_TARGET;
    report(98, L"Cleaning temp files");
    removeTree(folder);
    report(100, L"Done");
    return zipped;
}
