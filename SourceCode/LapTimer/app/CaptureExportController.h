#pragma once
// What the frame writes out of the shown data: screen captures of the lap main page's shown
// page, the current session as KML for the desktop viewer (its worker and timer 6), and the
// export wizard over the sessions chosen for export.
//
// Threads: the KML worker writes its progress and file; timer 6 and finishViewInGoogleEarth()
// read them on the GUI thread. The export ids belong to the GUI thread.

#include "FrameController.h"
#include "FrameHost.h"
#include "SharedText.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <thread>
#include <vector>

class CCaptureExportController : public CFrameController
{
public:
    // `batch`: a pending batch starts before the export wizard opens.
    CCaptureExportController(frameHost_V& frame, sessionBatchStarter_V& batch);
    ~CCaptureExportController() override;

    bool onTimer(int id) override;
    void stopWorkers() override;

    // Waits 500 ms, captures the shown page of the lap main page into the workspace and opens
    // the file; the inverse variant complements its colours first.
    void startScreenCapture(bool inverse);
    void screenCapture(bool inverse);

    // "View in Google Earth...": starts the KML worker and timer 6, whose ticks follow its
    // progress on the shared progress bar and open the file; refused while one is followed.
    void viewInGoogleEarth();
    // Writes the current session as KML for the desktop viewer, reporting into kmlProgress()
    // (reset to 0 before the worker starts).
    void startViewInGoogleEarth();
    // Waits for the Google Earth worker and returns the KML path it wrote (empty when none).
    CString finishViewInGoogleEarth();
    // The worker's progress 0..100, -1 when nothing was written.
    int kmlProgress() const { return m_nKmlProgress; }

    // Null keeps the list as it is.
    void setExportSessionIds(const std::vector<CString>* ids);
    // Starts a pending batch, then runs the export wizard over the export ids and empties them.
    void openExportWizard();

private:
    friend class CFrameControllerProbe;

    void onGoogleEarthTimer();

    frameHost_V& m_frame;
    sessionBatchStarter_V& m_batch;

    std::thread m_kmlThread;
    std::atomic<int> m_nKmlProgress{0};
    CSharedText m_strKmlPath;
    // Timer 6 follows the Google Earth worker (GUI thread).
    bool m_bKmlPolling = false;
    std::vector<CString> m_exportSessionIds;
};
