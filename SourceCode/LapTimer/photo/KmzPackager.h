#pragma once
// Turns the open project into a package for the globe viewer: the project's KML as
// "track.kml", the program's icon pool under "icon/" and the photos, scaled, under "photo/",
// gathered in a folder of our own and zipped, or opened in place (open mode) while a worker
// copies the photos in. The worker works on a snapshot of the photos' files and is joined
// before the next open and at the end; the folders of open mode live until the packager goes.

#include "PhotoManager.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <thread>
#include <vector>

class CPhoto;
class hxlLine_C;

class CKmzPackager
{
public:
    using Progress_T = CPhotoManager::Progress_T;
    // Opens the KML in the program the desktop associates with it; false when it could not.
    using Opener_T = std::function<bool(const CString& kmlPath)>;
    // Why the last pack wrote nothing.
    enum Failure_E
    {
        FAIL_NONE = 0,
        FAIL_CANCELLED,   // the progress asked to stop
        FAIL_WORK_FOLDER, // no private work folder could be made
        FAIL_KML,         // the project's KML could not be written (getFailureErrno says why)
        FAIL_PHOTOS,      // photos could not be copied (getFailedPhotos names them)
        FAIL_TARGET,      // the package file could not be written (getFailureErrno says why)
        FAIL_VIEWER,      // the viewer could not be opened
    };

    explicit CKmzPackager(CPhotoManager& manager, Opener_T opener = {});
    ~CKmzPackager();
    CKmzPackager(const CKmzPackager&) = delete;
    CKmzPackager& operator=(const CKmzPackager&) = delete;

    static CKmzPackager& getInstance();

    // The whole project with every photo of the manager (and, when the manager has a track
    // source, the recorded tracks with the photos' place marks). Progress: 5, 10, one report per
    // photo at 10 + 85 * k / n (false cancels: nothing is left behind), 98, 100. The package is
    // written under a temporary name beside the target and renamed over it only when whole, so
    // a failure leaves an existing file as it was; a photo that cannot be copied fails it.
    bool packKmz(const CString& path, int maxSize, const Progress_T& progress, bool open);
    // The chosen lines and photos: the photos' place marks, then every point of interest that is
    // not an automatic place mark; pop-ups show only the chosen photos.
    bool packKmzForTracks(const CString& path, const std::vector<hxlLine_C*>& lines,
                          const std::vector<CPhoto*>& photos, int maxSize, const Progress_T& progress, bool open);
    // Opens the whole project in the viewer (open mode); no package file is made.
    bool exportKmz(int maxSize) { return packKmz(CString(), maxSize, {}, true); }

    void setOpener(Opener_T opener) { m_fnOpen = std::move(opener); }
    // The names of the photos the last pack could not copy, for the caller to report.
    const std::vector<CString>& getFailedPhotos() const { return m_failedPhotos; }
    Failure_E getFailure() const { return m_failure; }
    // The errno the failed write met (FAIL_KML, FAIL_TARGET); 0 when the writer did not say.
    int getFailureErrno() const { return m_nFailureErrno; }
    // Waits for the photo copies of the last open.
    void waitForCopies();
    // The folders open mode left for the viewer (removed with the packager).
    const std::vector<CString>& getOpenFolders() const { return m_openFolders; }

private:
    bool pack(const CString& path, const std::vector<hxlLine_C*>* lines, const std::vector<CPhoto*>& photos,
              int maxSize, const Progress_T& progress, bool open);

    CPhotoManager& m_manager;
    Opener_T m_fnOpen;
    std::thread m_copyThread;
    std::vector<CString> m_openFolders;
    std::vector<CString> m_failedPhotos;
    Failure_E m_failure = FAIL_NONE;
    int m_nFailureErrno = 0;
};
