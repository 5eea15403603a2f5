/*
 * Compares the logger's official track maps with the newest known version and sends the outdated
 * ones, and converts ticked user tracks into files and uploads them. Both transfers follow the
 * same path: a click starts the worker, the worker posts progress after each file and returns an
 * outcome code, and updateDone or uploadDone finishes the worker, re-enables the page and tells
 * the user the result. One worker serves both, so the page is disabled while either runs. The list
 * rows and m_tracks share positions, and the upload relies on that to find the ticked tracks.
 */
#include "DlgWiFiTrack.h"

#include "GuiServices.h"
#include "LocalTrackDb.h"
#include "SportProjMgr.h"
#include "TcpSocketConnect.h"
#include "WiFiModelVerDb.h"
#include "WifiPageRules.h"
#include "WifiTrackMaps.h"
#include "WifiPageHeading.h"
#include "WifiPageWork.h"
#include "WriteFailure.h"
#include "WxText.h"

#include "Platform/FormatW.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <ctime>

namespace
{
const wchar_t kColon[] = L"\uFF1A";
// "The track %s could not be prepared for the logger (%s). Nothing was sent."
const int kStrUserTrackNotMade = 2559;

CString progressText(int done, int count)
{
    CString label;
    loadLangString(1040, label);
    return CWifiPageRules::progressText(label, done, count);
}

void tell(const CString& text)
{
    guiServices().messageBox(text, kGuiMessageInformation);
}

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}
} // namespace

CDlgWiFiTrack::CDlgWiFiTrack(wxWindow* parent, CTcpSocketConnect& client, const CString& bcnsFolder)
    : wxPanel(parent, wxID_ANY), m_client(client), m_strBcnsFolder(bcnsFolder)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    addWifiPageHeading(this, top, IDC_MODEL, IDC_SSID, 1737);
    auto* official = new wxBoxSizer(wxHORIZONTAL);
    official->Add(new wxStaticText(this, IDC_OFFICIAL_LABEL, langText(988) + kColon), 0, wxALL, 4);
    official->Add(new wxStaticText(this, IDC_DEVICE_VERSION, "x.xx.xx"), 0, wxALL, 4);
    official->Add(new wxStaticText(this, IDC_ARROW, wxString::FromUTF8("\xE2\x86\x92")), 0, wxALL, 4);
    official->Add(new wxStaticText(this, IDC_NEWEST_VERSION, "x.xx.xx"), 0, wxALL, 4);
    official->AddStretchSpacer();
    m_pUpdate = new wxButton(this, IDC_UPDATE, langText(1040));
    // It stays off until setDeviceInfo finds that the logger's maps can be updated.
    m_pUpdate->Disable();
    official->Add(m_pUpdate, 0, wxALL, 4);
    top->Add(official, 0, wxEXPAND);
    top->Add(new wxStaticLine(this, 1738), 0, wxEXPAND | wxALL, 4);
    top->Add(new wxStaticText(this, IDC_USER_LABEL, langText(987) + kColon), 0, wxALL, 4);
    m_pList = new wxListCtrl(this, IDC_USER_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 4);
    m_pUpload = new wxButton(this, IDC_UPLOAD, langText(980));
    top->Add(m_pUpload, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizer(top);

    CLocalTrackDb& store = CLocalTrackDb::getInstance();
    const int count = store.countUserTracks();
    if (count > 0)
    {
        m_tracks.resize(static_cast<size_t>(count));
        // The query may return fewer rows than were counted, or a negative number. The second
        // resize keeps only what was filled: 8 of 10 leaves 8 tracks, and -1 leaves none.
        m_tracks.resize(static_cast<size_t>(std::max(0, store.queryUserTracks(m_tracks.data(), count))));
        m_pList->EnableCheckBoxes(true);
        fillUserTrackList();
    }
    m_pUpload->Enable(!m_tracks.empty());

    m_pUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUpdate(); });
    m_pUpload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUpload(); });
}

CDlgWiFiTrack::~CDlgWiFiTrack()
{
    // The worker uses the client and reads the made files, so it has to end before the files and
    // the package folder are removed.
    m_worker.join();
    CWifiUserTracks::removeFiles(m_files);
    CWifiTrackMaps::clearPackageFolder(m_client.workFolder());
}

void CDlgWiFiTrack::fillUserTrackList()
{
    if (m_tracks.empty())
        return;
    m_pList->Freeze();
    m_pList->ClearAll();
    m_pList->AppendColumn("TYPE", wxLIST_FORMAT_CENTRE);
    m_pList->AppendColumn("NAME", wxLIST_FORMAT_LEFT);
    // Each row stands for the track of the same position, so every track gets a row.
    for (size_t i = m_tracks.size(); i-- > 0;)
    {
        // Going from the last track to the first while inserting at row 0 leaves row i showing
        // m_tracks[i]: for three tracks the order of insertion is 2, 1, 0.
        const long row = m_pList->InsertItem(0, "[" + wxText(m_tracks[i].type) + "] ");
        m_pList->SetItem(row, 1, wxText(m_tracks[i].fName));
    }
    m_pList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    m_pList->SetColumnWidth(1, wxLIST_AUTOSIZE);
    m_pList->Thaw();
}

void CDlgWiFiTrack::setDeviceInfo(const std::vector<CString>& info)
{
    if (info.empty())
        return;
    const CString model = CWifiPageRules::infoString(info, kWifiInfoModel);
    FindWindow(IDC_MODEL)->SetLabel(wxText(model));
    FindWindow(IDC_SSID)->SetLabel(wxText(CWifiPageRules::infoString(info, kWifiInfoSsid)));
    WiFiModelVer_S row;
    // When the model is empty or has no entry, m_strNewestTrack keeps its former value, and that
    // value still goes into the decision on the Update button.
    if (!model.IsEmpty() && CWiFiModelVerDb::getInstance()->queryModelVersion(model, &row))
    {
        m_strNewestTrack = row.track;
        FindWindow(IDC_NEWEST_VERSION)->SetLabel(wxText(m_strNewestTrack));
    }
    FindWindow(IDC_DEVICE_VERSION)->SetLabel(wxText(CWifiPageRules::infoString(info, kWifiInfoTrackMaps)));
    m_pUpdate->Enable(CWifiPageRules::trackUpdateOffered(info, m_strNewestTrack));
    // The new labels can be wider than the placeholders, so the row has to be laid out again.
    Layout();
}

void CDlgWiFiTrack::startProgress(int count)
{
    Disable();
    CSportProjMgr* manager = CSportProjMgr::getInstance();
    manager->setProgress(0, progressText(0, count));
    manager->showProgressBar();
}

// Called on the worker. Position and text are worked out here and captured by value, so the posted
// step does not touch the page. The index counts from 0, so finishing index 0 of 4 is shown as 1
// of 4.
void CDlgWiFiTrack::postProgress(const CGuiPost& post, int index, int count)
{
    const int position = CWifiPageRules::trackBarAfter(index, count);
    const CString text = progressText(index + 1, count);
    post([position, text] { CSportProjMgr::getInstance()->setProgress(position, text); });
}

void CDlgWiFiTrack::endProgress()
{
    CSportProjMgr::getInstance()->hideProgressBar();
    Enable();
}

void CDlgWiFiTrack::OnBnClickedUpdate()
{
    // The post handle is taken before the worker starts and copied into it, so the worker does not
    // use m_alive itself.
    const CGuiPost post = m_alive.post();
    const bool started = m_worker.start(
        "thread_upload_official_tracks",
        [this, post] {
            // Each step returns its own outcome code at once on failure, so the steps after it do
            // not run and updateDone can tell the cases apart.
            if (m_client.downloadTrackUpdateList() != 1)
                return static_cast<int>(kListFailed);
            std::vector<CString> tags;
            if (!CWifiTrackMaps::partialUpdateList(m_client.workFolder(), tags))
                return static_cast<int>(kListsUnread);
            if (tags.empty())
            {
                // Emptied first so that no earlier answer is left over. An empty result is
                // harmless, since setDeviceInfo ignores it.
                m_freshInfo.clear();
                m_client.queryDevInfo(m_freshInfo);
                return static_cast<int>(kNothingToSend);
            }
            const int count = static_cast<int>(tags.size());
            // The number of files is known only here on the worker, while the bar belongs to the
            // GUI thread, so its start is posted.
            post([this, count] { startProgress(count); });
            for (int i = 0; i < count; ++i)
            {
                if (m_client.uploadDevTrackFiles(tags[static_cast<size_t>(i)]) != 1)
                    return static_cast<int>(kSendFailed);
                postProgress(post, i, count);
            }
            // The table and version files go last, after each track file has been accepted. A
            // transfer that breaks off earlier returns before this and does not send them.
            return static_cast<int>(m_client.uploadDevTrackTblVerFiles() == 1 ? kSent : kSendFailed);
        },
        post.deliver<int>([this](int outcome) { updateDone(outcome); }));
    if (started)
    {
        // The page is blocked at once, although the bar appears only when the worker has found out
        // how many files there are.
        Disable();
        tellWifiPageWork(*this);
    }
}

void CDlgWiFiTrack::updateDone(int outcome)
{
    m_worker.finish();
    // Needed for each outcome, even those where startProgress never ran, because the click handler
    // had already disabled the page.
    endProgress();
    tellWifiPageWork(*this);
    switch (outcome)
    {
    case kListFailed:
        tell(wifiFailureText(lang(1064), m_client));
        break;
    case kNothingToSend:
        setDeviceInfo(m_freshInfo);
        tell(lang(829));
        break;
    case kSent:
        // The label is set from the known newest version without asking the logger again.
        FindWindow(IDC_DEVICE_VERSION)->SetLabel(wxText(m_strNewestTrack));
        m_pUpdate->Disable();
        tell(lang(959) + L" " + lang(793));
        break;
    case kListsUnread:
        // Nothing was sent; without a word the user would take the silence for an update done.
        tell(lang(2740));
        break;
    default:
        tell(wifiFailureText(lang(1070), m_client));
        break;
    }
}

void CDlgWiFiTrack::OnBnClickedUpload()
{
    if (m_tracks.empty() || busy())
        return;
    std::vector<LocalTrack_S> ticked;
    // Row and track share the same position; the second bound keeps the index inside m_tracks.
    for (long row = 0; row < m_pList->GetItemCount() && static_cast<size_t>(row) < m_tracks.size(); ++row)
    {
        if (m_pList->IsItemChecked(row))
            ticked.push_back(m_tracks[static_cast<size_t>(row)]);
    }
    // Files still listed from an earlier attempt are removed before m_files is overwritten, as
    // their paths would otherwise be lost.
    CWifiUserTracks::removeFiles(m_files);
    WifiUserTrackFailure_S failure;
    m_files = CWifiUserTracks::makeFiles(ticked, m_strBcnsFolder, static_cast<int64_t>(std::time(nullptr)),
                                         &failure);
    // One track that cannot be prepared stops the whole upload before the worker starts. Whatever
    // m_files holds then is removed by the next upload or by the destructor.
    if (failure.err != 0)
    {
        CString text;
        text.Format(plat::runtimeFormat(lang(kStrUserTrackNotMade).GetString()), failure.trackName.GetString(),
                    writeFailureReason(failure.err).GetString());
        guiServices().messageBox(text, kGuiMessageError);
        return;
    }
    // The worker gets its own copy, while m_files stays with the page so that uploadDone can
    // delete the files and name them in its message.
    const std::vector<WifiUserTrackFile_S> files = m_files;
    const CGuiPost post = m_alive.post();
    if (!m_worker.start(
            "thread_upload_user_tracks",
            [this, files, post] {
                const int count = static_cast<int>(files.size());
                for (int i = 0; i < count; ++i)
                {
                    // The first refused file ends the upload; those after it are not tried.
                    if (m_client.uploadDevUserTrackFile(files[static_cast<size_t>(i)].path) != 1)
                        return static_cast<int>(kSendFailed);
                    postProgress(post, i, count);
                }
                return static_cast<int>(kSent);
            },
            post.deliver<int>([this](int outcome) { uploadDone(outcome); })))
        return;
    // Unlike the official update, the count is known here, so the bar is started directly, and
    // only once the worker is running.
    startProgress(static_cast<int>(files.size()));
    tellWifiPageWork(*this);
}

void CDlgWiFiTrack::uploadDone(int outcome)
{
    m_worker.finish();
    endProgress();
    tellWifiPageWork(*this);
    // The made files go whatever happened: they were only for this upload.
    const std::vector<WifiUserTrackFile_S> files = std::move(m_files);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. The local list
    // still supplies the names for the message after the files are gone.
    m_files.clear();
    CWifiUserTracks::removeFiles(files);
    if (outcome != kSent)
    {
        tell(wifiFailureText(lang(1070), m_client));
        return;
    }
    CString text = lang(959);
    for (const WifiUserTrackFile_S& file : files)
        text += L"\n" + file.deviceName + L" ... " + file.trackName;
    tell(text);
}
