#pragma once
// "Download all sessions...": the logged-in user's sessions downloaded into a new workspace
// folder (<chosen folder>/SYNC_WORKSPACE) by a worker (CSessionSyncJob) whose counters a 10 ms
// timer shows; at the end, the offer to restart the program on that folder. Download stays
// disabled while a run goes; closing the window mid-run stops the worker at its next session and
// waits for it.

#include "SessionSyncJob.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

class CWebApiClient;
class wxButton;
class wxGauge;
class wxTextCtrl;

class CDlgSessionSync : public wxDialog
{
public:
    enum
    {
        IDC_CANCEL = 2,
        IDC_BROWSE = 1265,
        IDC_DOWNLOAD = 1390,
        IDC_FOLDER = 1411,
        IDC_LABEL = 1762,
        IDC_PROGRESS = 1763,
        TIMER_SYNC_SESS = 3456,
    };

    // dataFolder: the program's data folder (tracks the sessions bring are added there).
    CDlgSessionSync(wxWindow* parent, CWebApiClient& client, const CString& dataFolder);
    ~CDlgSessionSync() override;

    CSessionSyncJob& job() { return *m_pJob; }
    // The timer's work, callable by tests at their own pace.
    void onSyncTimer();

private:
    void onBrowse();
    void onDownload();
    void onClose(wxCloseEvent& event);
    void stopWorker();

    std::unique_ptr<CSessionSyncJob> m_pJob;
    wxTimer m_timer;
    wxTextCtrl* m_pFolder = nullptr;
    wxButton* m_pDownload = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxGauge* m_pProgress = nullptr;
};

// The synchronisation window over the process's web client, modal and without parent.
void runSessionSyncDialog();
