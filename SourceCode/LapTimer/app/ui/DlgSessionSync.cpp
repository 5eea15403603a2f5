/*
 * Downloads the user's sessions into a chosen folder and offers to make that folder the workspace.
 * onDownload starts the job and a timer; the timer polls the job, moves the gauge and, once the
 * job has finished, decides how the dialog ends. Leaving early by Cancel, Return or the close box
 * stops the timer and the job first. The workspace setting changes only after a complete download
 * that the user confirms, and takes effect through a restart.
 */
#include "DlgSessionSync.h"

#include "DialogReturn.h"
#include "DlgBrowseFolder.h"
#include "GuiServices.h"
#include "RegistrySetting.h"
#include "Restart.h"
#include "ShellHelpers.h"
#include "WebApiClient.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// "Downloading the sessions failed ..."
const int kStrSyncFailed = 2224;
} // namespace

CDlgSessionSync::CDlgSessionSync(wxWindow* parent, CWebApiClient& client, const CString& dataFolder)
    : wxDialog(parent, wxID_ANY, "Lapmira - PMJ"), m_pJob(std::make_unique<CSessionSyncJob>(client, dataFolder)),
      m_timer(this, TIMER_SYNC_SESS)
{
    auto* label = new wxStaticText(this, IDC_LABEL, langText(567));
    m_pFolder = new wxTextCtrl(this, IDC_FOLDER, wxString(), wxDefaultPosition,
                               ConvertDialogToPixels(wxSize(257, 14)), wxTE_DONTWRAP);
    m_pBrowse = new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, ConvertDialogToPixels(wxSize(32, 14)));
    m_pProgress = new wxGauge(this, IDC_PROGRESS, 100, wxDefaultPosition, ConvertDialogToPixels(wxSize(295, 14)));
    m_pDownload = new wxButton(this, IDC_DOWNLOAD, langText(774));
    auto* cancel = new wxButton(this, IDC_CANCEL, langText(91));
    // Cancel has its own id instead of wxID_CANCEL, so Escape and the close box must be told which
    // button to press.
    SetEscapeId(IDC_CANCEL);

    const int gap = ConvertDialogToPixels(wxSize(7, 0)).x;
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(m_pFolder, 1, wxRIGHT, gap);
    folderRow->Add(m_pBrowse);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pDownload, 0, wxRIGHT, gap);
    buttons->Add(cancel);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(label, 0, wxALL, gap);
    all->Add(folderRow, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    all->Add(m_pProgress, 0, wxEXPAND | wxALL, gap);
    all->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(all);

    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); });
    m_pDownload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDownload(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        stopWorker();
        EndModal(wxID_CANCEL);
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onSyncTimer(); }, TIMER_SYNC_SESS);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgSessionSync::onClose, this);
    // Return outside the buttons ends the dialog as a standard dialog does (the caller reads no
    // result); a download under way stops first, as on Cancel. On a button it presses that one.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!isPlainReturn(event) || dynamic_cast<wxButton*>(event.GetEventObject()))
        {
            event.Skip();
            return;
        }
        stopWorker();
        EndModal(wxID_OK);
    });
}

CDlgSessionSync::~CDlgSessionSync()
{
    m_timer.Stop();
    stopWorker();
}

// Can run more than once for one dialog, for example on Cancel and again in the destructor, so
// stopping an already stopped job must stay harmless.
void CDlgSessionSync::stopWorker()
{
    m_timer.Stop();
    m_pJob->stop();
}

void CDlgSessionSync::onClose(wxCloseEvent& event)
{
    stopWorker();
    // Skipping passes the event to wxDialog, which then ends the dialog by way of the escape
    // button.
    event.Skip();
}

void CDlgSessionSync::onBrowse()
{
    CString folder;
    // The download gets a subfolder of its own: choosing "/data" puts "/data/SYNC_WORKSPACE" in
    // the field. The text can still be edited by hand.
    if (browseForFolder(folder, CString(langText(567).wc_str()), this, nullptr, nullptr))
        m_pFolder->ChangeValue(wxString(folder.GetString()) + "/SYNC_WORKSPACE");
}

void CDlgSessionSync::onDownload()
{
    const CString folder(m_pFolder->GetValue().wc_str());
    // An empty field does nothing, and a job that has been started is not started a second time.
    if (folder.IsEmpty() || m_pJob->started())
        return;
    // If the job refuses the folder, the controls stay enabled and another one can be tried.
    if (!m_pJob->start(folder))
        return;
    // Locked from here on, because the running job already has its folder and a later edit would
    // have no effect on it.
    m_pDownload->Disable();
    m_pBrowse->Disable();
    m_pFolder->Disable();
    m_pProgress->SetValue(1);
    // Every 10 ms the timer asks the job for its position; the gauge is touched only from this
    // side.
    m_timer.Start(10);
}

void CDlgSessionSync::onSyncTimer()
{
    if (!m_pJob->finished())
    {
        m_pProgress->SetValue(m_pJob->progressPosition());
        return;
    }
    // Must come before the message boxes below: they run their own event loop, and a timer still
    // going would enter this function again and open a second box.
    m_timer.Stop();
    m_pJob->stop();
    if (m_pJob->failed())
    {
        // Nothing switches to a workspace that did not arrive whole.
        wxMessageBox(langText(kStrSyncFailed), "Lapmira", wxOK | wxICON_WARNING, this);
        EndModal(wxID_CANCEL);
        return;
    }
    m_pProgress->SetValue(100);
    // Declining keeps the current workspace; the downloaded files stay where they are, as nothing
    // here removes them.
    if (wxMessageBox(langText(1078), "Lapmira", wxOK | wxCANCEL | wxICON_INFORMATION, this) == wxOK)
    {
        // The new workspace becomes the program's at the restart.
        CRegistrySetting::g_SetWorkspaceLocation(m_pJob->folder());
        // The restart is requested before the quit is posted, so the flag is already set when the
        // program shuts down.
        setRestartRequested(true);
        guiServices().postQuit();
        EndModal(wxID_OK);
    }
    else
        EndModal(wxID_CANCEL);
}

void runSessionSyncDialog()
{
    CDlgSessionSync dialog(nullptr, CWebApiClient::getInstance(), documentsDataFolder());
    dialog.ShowModal();
}
