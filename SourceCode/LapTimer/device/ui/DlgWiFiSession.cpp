/*
 * Lists a logger's recorded sessions by race kind, downloads the ticked ones and passes them
 * through a chooser to the importer. The page is disabled until setSessionLists supplies names; a
 * radio button then picks which list is shown. A download runs on the worker with copies of the
 * choice, a timer polls its progress for the shared bar, and downloadDone either reports the
 * failure or opens the chooser. The chosen names, their display texts and the file paths are
 * parallel lists that must keep the same order from the click to the import.
 */
#include "DlgWiFiSession.h"

#include "DevModelCode.h"
#include "DlgNewSession.h"
#include "GuiServices.h"
#include "SportProjMgr.h"
#include "TcpSocketConnect.h"
#include "WifiPageRules.h"
#include "WifiPageWork.h"
#include "WriteFailure.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "Platform/Utf.h"

#include <filesystem>

namespace
{
// "Downloading the session "%s" from the logger failed: ..."
constexpr int kStrSessionNotSent = 2523;
// "... could not make the folder %s ..."
constexpr int kStrNoDownloadFolder = 2525;
// "The session "%s" could not be saved in %s on this computer (%s) ..."
constexpr int kStrSessionNotKept = 2490;
CString progressText(int done, int count)
{
    CString label;
    loadLangString(774, label);
    return CWifiPageRules::progressText(label, done, count);
}
} // namespace

CDlgWiFiSession::CDlgWiFiSession(wxWindow* parent, CTcpSocketConnect& client, wifiSessionImport_V* importer)
    : wxPanel(parent, wxID_ANY), m_client(client), m_pImporter(importer), m_timer(this, WIFI_DOWNLOAD_SESS_TIMER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* kinds = new wxBoxSizer(wxHORIZONTAL);
    m_pCircuit = new wxRadioButton(this, IDC_CIRCUIT, langText(646), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pDrag = new wxRadioButton(this, IDC_DRAG, langText(651));
    m_pDataLog = new wxRadioButton(this, IDC_DATA_LOG, langText(850));
    m_pDownload = new wxButton(this, IDC_DOWNLOAD, langText(774));
    kinds->Add(m_pCircuit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    kinds->Add(m_pDrag, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    kinds->Add(m_pDataLog, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    kinds->AddStretchSpacer();
    kinds->Add(m_pDownload, 0, wxALL, 4);
    top->Add(kinds, 0, wxEXPAND);
    m_pList = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);

    m_pDataLog->Hide();
    m_pCircuit->SetValue(true);
    // There is nothing to list or download yet; setSessionLists turns the controls on.
    enableAllControls(false);

    for (wxRadioButton* radio : {m_pCircuit, m_pDrag, m_pDataLog})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { refreshSessionList(); });
    m_pDownload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDownload(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onTimer(); }, WIFI_DOWNLOAD_SESS_TIMER);
}

CDlgWiFiSession::~CDlgWiFiSession()
{
    m_timer.Stop();
    // The worker writes into this page's download state and folder.
    m_worker.join();
    // Clearing has to follow the join, or a worker still running could put files back into the
    // folder.
    CWifiSessionDownload::clearFolder(m_strFolder);
}

void CDlgWiFiSession::setDeviceInfo(const std::vector<CString>& info)
{
    // An empty answer keeps the firmware and model already known; before the first real one the
    // model is -1.
    if (info.empty())
        return;
    m_strFirmware = CWifiPageRules::infoString(info, kWifiInfoFirmware);
    m_nModel = getDevModelByName(CWifiPageRules::infoString(info, kWifiInfoModel));
}

void CDlgWiFiSession::setDeviceName(const CString& name)
{
    m_strDeviceName = name;
}

void CDlgWiFiSession::setSessionLists(const WifiSessionLists_S& lists)
{
    m_lists = lists;
    // SetValue sends no radio event, so the list has to be refreshed by hand on the next line.
    m_pCircuit->SetValue(true);
    refreshSessionList();
    enableAllControls(true);
    m_pDataLog->Hide();
}

// The result is used directly as the index into m_lists and as the race kind given to the download
// and the chooser, so these numbers must stay in step with the order of the arrays.
int CDlgWiFiSession::checkedKind() const
{
    if (m_pCircuit->GetValue())
        return 1;
    if (m_pDrag->GetValue())
        return 0;
    if (m_pDataLog->GetValue())
        return 2;
    return -1;
}

void CDlgWiFiSession::refreshSessionList()
{
    const int kind = checkedKind();
    if (kind < 0)
        return;
    const std::vector<CString>& names = m_lists.names[kind];
    const std::vector<CString>& summaries = m_lists.summaries[kind];
    m_pList->Freeze();
    // ClearAll removes the columns as well as the rows, which matters because the two branches
    // below set up different columns.
    m_pList->ClearAll();
    if (!names.empty())
    {
        m_pList->EnableCheckBoxes(true);
        m_pList->AppendColumn(_("SESS NAME"), wxLIST_FORMAT_LEFT);
        m_pList->AppendColumn(_("BEST_TIME"), wxLIST_FORMAT_RIGHT);
        m_pList->AppendColumn(_("BEST_NO"), wxLIST_FORMAT_LEFT);
        // Each at the top: the device's last session comes first.
        for (size_t i = 0; i < names.size(); ++i)
        {
            // Inserting at row 0 pushes the earlier rows down, so names A, B, C appear as C, B, A.
            // OnBnClickedDownload undoes this reversal when it maps a row back to its name.
            m_pList->InsertItem(0, wxText(CWifiPageRules::sessionDisplayName(names[i])));
            // The summaries may be fewer than the names; a session without one gets an empty
            // summary instead of a read past the end.
            const CString summary = i < summaries.size() ? summaries[i] : CString();
            const WifiSummaryCells_S cells = CWifiPageRules::summaryCells(summary, m_strFirmware);
            m_pList->SetItem(0, 1, wxText(cells.bestTime));
            m_pList->SetItem(0, 2, wxText(cells.bestNo));
        }
    }
    else
    {
        // With no sessions the list holds one hint row, which must not be tickable because it
        // stands for no session.
        m_pList->EnableCheckBoxes(false);
        m_pList->AppendColumn(_("TIP"), wxLIST_FORMAT_CENTRE);
        m_pList->InsertItem(0, langText(134));
    }
    // Autosizing measures the cell contents, so it has to wait until the rows are in.
    for (int column = 0; column < m_pList->GetColumnCount(); ++column)
        m_pList->SetColumnWidth(column, wxLIST_AUTOSIZE);
    m_pList->Thaw();
}

void CDlgWiFiSession::enableAllControls(bool enable)
{
    for (wxWindow* child : GetChildren())
        child->Enable(enable);
}

void CDlgWiFiSession::OnBnClickedDownload()
{
    const int kind = checkedKind();
    // A second run is refused while the worker is busy, since both would use the same m_download
    // and folder.
    if (kind < 0 || busy())
        return;
    m_nRaceKind = kind;
    m_chosenNames.clear();
    m_chosenTexts.clear();
    const std::vector<CString>& names = m_lists.names[kind];
    const long rows = m_pList->GetItemCount();
    // The hint row makes one row for zero names, so an empty list is turned away here. Equal
    // counts also keep the reversed index below within the vector.
    if (names.empty() || rows != static_cast<long>(names.size()))
        return;
    for (long row = 0; row < rows; ++row)
    {
        if (!m_pList->IsItemChecked(row))
            continue;
        // Rows run opposite to names: with 3 rows, row 0 is names[2] and row 2 is names[0].
        const CString& name = names[static_cast<size_t>(rows - 1 - row)];
        m_chosenNames.push_back(name);
        m_chosenTexts.push_back(CWifiPageRules::sessionDisplayName(name));
    }
    if (m_chosenNames.empty())
        return;

    m_strFolder = CWifiSessionDownload::folderPath();
    // What a stopped download left goes first: none of it belongs to this one.
    CWifiSessionDownload::clearFolder(m_strFolder);
    // The folder, names and race kind are captured by value, so the worker does not read the
    // page's members for them. The client and m_download are still reached through the page, which
    // is why the destructor joins the worker.
    const CString folder = m_strFolder;
    const std::vector<CString> chosen = m_chosenNames;
    const int raceKind = m_nRaceKind;
    // The result of run is turned into 1 or 0 and delivered to downloadDone. If the worker does
    // not start, the return comes before the controls are disabled or the bar is shown, so nothing
    // needs undoing.
    if (!m_worker.start(
            "thread_download_wifi_sessions",
            [this, folder, chosen, raceKind] { return m_download.run(m_client, raceKind, folder, chosen) ? 1 : 0; },
            m_alive.post().deliver<int>([this](int ok) { downloadDone(ok); })))
        return;
    enableAllControls(false);
    tellWifiPageWork(*this);
    CSportProjMgr* manager = CSportProjMgr::getInstance();
    manager->setProgress(0, progressText(0, static_cast<int>(chosen.size())));
    manager->showProgressBar();
    // Progress is polled every 800 ms while the worker runs, rather than being pushed by it.
    m_timer.Start(kTimerMs);
}

void CDlgWiFiSession::showProgress()
{
    CSportProjMgr::getInstance()->setProgress(m_download.barPosition(),
                                              progressText(m_download.doneCount(), m_download.count()));
}

void CDlgWiFiSession::onTimer()
{
    // A tick that arrives when no worker is running leaves the bar alone.
    if (busy())
        showProgress();
}

void CDlgWiFiSession::downloadDone(int ok)
{
    m_timer.Stop();
    // The worker is finished before its counts and error code are read below.
    m_worker.finish();
    tellWifiPageWork(*this);
    // The last tick can be up to 800 ms old, so a successful run gets one more update before the
    // bar is hidden.
    if (ok)
        showProgress();
    CSportProjMgr::getInstance()->hideProgressBar();
    enableAllControls(true);
    m_pDataLog->Hide();
    if (!ok)
    {
        // Either the folder to keep the files in could not be made, or the logger stopped
        // sending the first session not yet whole.
        std::error_code ec;
        // The error_code overload makes a failed lookup count as "no folder" instead of throwing.
        const bool folderMade =
            !m_strFolder.IsEmpty() && std::filesystem::is_directory(plat::wideToUtf8(m_strFolder.str()), ec);
        // The number of completed sessions is also the index of the first one that failed: after 2
        // of 5 are done, m_chosenTexts[2] names the culprit. The size checks below give an empty
        // name if the count reaches the end.
        const size_t failed = static_cast<size_t>(m_download.doneCount());
        CString format;
        CString text;
        // Or this computer could not keep what the logger sent: that is the disk, and the
        // logger is fine.
        if (const int err = m_download.writeError(); err != 0 && folderMade)
        {
            loadLangString(kStrSessionNotKept, format);
            text.Format(plat::runtimeFormat(format.GetString()),
                        failed < m_chosenTexts.size() ? m_chosenTexts[failed] : CString(), m_strFolder,
                        writeFailureReason(err));
            guiServices().messageBox(text, kGuiMessageError);
            return;
        }
        loadLangString(folderMade ? kStrSessionNotSent : kStrNoDownloadFolder, format);
        text.Format(plat::runtimeFormat(format.GetString()),
                    folderMade ? (failed < m_chosenTexts.size() ? m_chosenTexts[failed] : CString())
                               : m_strFolder);
        // Only a failure on the logger's side is passed through wifiFailureText with the client; a
        // folder that could not be made is a local matter and its text is shown as it is.
        guiServices().messageBox(folderMade ? wifiFailureText(text, m_client) : text, kGuiMessageError);
        return;
    }
    importDownloadedSessions();
}

void CDlgWiFiSession::importDownloadedSessions()
{
    // Each display name gets its own session's file (the chooser pairs them by position).
    std::vector<CString> paths;
    // The name is appended straight to the folder, so m_strFolder must already end with a
    // separator.
    for (const CString& name : m_chosenNames)
        paths.push_back(m_strFolder + name + L".BIN");
    std::vector<CString> selected;
    std::vector<CString> racers;
    std::vector<CString> notes;
    // The chooser receives pointers to the vectors above and to m_chosenTexts. They stay valid
    // because ShowModal blocks, and the chooser, declared last, is destroyed before the local
    // vectors.
    CDlgNewSession chooser(CString(), 2, m_nRaceKind, nullptr);
    chooser.m_nDeviceType = m_nModel;
    chooser.m_strDefaultRacer = m_strDeviceName;
    chooser.m_pNameList = &m_chosenTexts;
    chooser.m_pPathList = &paths;
    chooser.m_pSelectedOut = &selected;
    chooser.m_pRacersOut = &racers;
    chooser.m_pNotesOut = &notes;
    // ShowModal runs its own event loop, so other code can run meanwhile and ask chooserOpen();
    // the flag covers exactly that span.
    m_bChooserOpen = true;
    const int answer = chooser.ShowModal();
    m_bChooserOpen = false;
    if (answer == wxID_CANCEL)
    {
        CWifiSessionDownload::clearFolder(m_strFolder);
        return;
    }
    const int raceType = chooser.getRaceType();
    if (selected.empty())
        return;
    // startReadLog must be done with the files and the three lists when it returns: the lists are
    // locals, and the folder is cleared right after.
    if (m_pImporter)
        m_pImporter->startReadLog(m_nModel, raceType, &selected, &racers, &notes);
    CWifiSessionDownload::clearFolder(m_strFolder);
}
